// Reads what the argdump program recorded of the programs started with it.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct ArgDumpRecord {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    int pid = 0;
};

inline std::vector<ArgDumpRecord> readArgDump(const std::string& log) {
    std::vector<ArgDumpRecord> records;
    std::ifstream in(log);
    std::string line;
    ArgDumpRecord rec;
    while (std::getline(in, line)) {
        if (line.rfind("arg:", 0) == 0)
            rec.argv.push_back(line.substr(4));
        else if (line.rfind("env:", 0) == 0)
            rec.env.push_back(line.substr(4));
        else if (line.rfind("pid:", 0) == 0)
            rec.pid = std::stoi(line.substr(4));
        else if (line == "end")
            records.push_back(std::move(rec)), rec = ArgDumpRecord();
    }
    return records;
}

// The started programs run on their own: wait (at most 20 s) until `count` have written.
inline std::vector<ArgDumpRecord> waitForArgDump(const std::string& log, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<ArgDumpRecord> records = readArgDump(log);
    while (records.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        records = readArgDump(log);
    }
    return records;
}
