/*
 * Turns the text of a scenario file into a Scenario, refusing unknown keys and values outside
 * their ranges. parseScenario parses the JSON and hands it to parse, which walks the sections and
 * uses small checked readers for integers, codes and byte strings. A key that is absent leaves the
 * default of its field alone. The readers carry the path of the value they look at, such as
 * "line.lossOfSignal.afterMs", and throw it inside a BadField. The caller's Scenario is replaced
 * only after the whole document has passed.
 */
#include <Scenario.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace modemsim {

namespace {

using nlohmann::json;

// Carries a finished message that starts with the path of the field. The helpers below throw it
// from any depth and parseScenario turns it into its error text, so it never reaches the caller as
// an exception.
struct BadField : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both bounds are inclusive. Callers narrow the result with a plain cast, so lo and hi must fit
// the type they cast to.
int64_t integer(const json& v, const std::string& where, int64_t lo, int64_t hi) {
    int64_t n;
    if (v.is_number_integer())
        n = v.get<int64_t>();
    else if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(INT64_MAX))
        n = int64_t(v.get<uint64_t>());
    else
        throw BadField(where + ": expected an integer");
    if (n < lo || n > hi)
        throw BadField(where + ": " + std::to_string(n) + " is out of range " + std::to_string(lo) +
                       ".." + std::to_string(hi));
    return n;
}

// A kern_return code: any 32-bit value, signed or as written in hex (0xe00002c7).
kern_return_t code(const json& v, const std::string& where) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        unsigned long long n = std::strtoull(s.c_str(), &end, 0);
        // Base 0 lets strtoull take hex, octal or decimal. *end catches trailing characters, but
        // an empty text stops at its own terminator with n = 0 and would pass as code 0, hence the
        // separate test.
        if (s.empty() || *end || n > 0xFFFFFFFFull)
            throw BadField(where + ": expected a 32-bit code");
        return kern_return_t(uint32_t(n));
    }
    // The range spans the signed and the unsigned 32-bit numbers, so 3758097095 and -536870201
    // both end as the bits of 0xe00002c7.
    return kern_return_t(uint32_t(int64_t(integer(v, where, INT32_MIN, UINT32_MAX))));
}

// Object keys name parameters and codes: "490", "0x1EA".
uint16_t key16(const std::string& key, const std::string& where) {
    char* end = nullptr;
    unsigned long n = std::strtoul(key.c_str(), &end, 0);
    // The first character must be a digit because strtoul would also skip leading spaces and
    // accept a sign. A leading 0 without x means octal, so "010" is 8.
    if (key.empty() || *end || n > 0xFFFF || !std::isdigit(static_cast<unsigned char>(key[0])))
        throw BadField(where + ": \"" + key + "\" is not a 16-bit number");
    return uint16_t(n);
}

// Takes three spellings of the same bytes: a text, a list of numbers, or an object with "hex" as
// its sole key. "KE", [75, 69] and {"hex": "4b 45"} all give 4B 45. An empty value of any form
// gives no bytes, which still counts as given data.
std::vector<uint8_t> bytes(const json& v, const std::string& where) {
    std::vector<uint8_t> out;
    if (v.is_string()) {
        // Text, as the driver would send it, without a NUL.
        const std::string& s = v.get_ref<const std::string&>();
        out.assign(s.begin(), s.end());
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i)
            out.push_back(uint8_t(integer(v[i], where + "[" + std::to_string(i) + "]", 0, 255)));
    } else if (v.is_object() && v.size() == 1 && v.contains("hex") && v["hex"].is_string()) {
        std::string hex;
        for (char c : v["hex"].get<std::string>())
            if (!std::isspace(static_cast<unsigned char>(c)))
                hex += c;
        // Checked after the blanks are gone and before the loop, which reads hex[i + 1] and relies
        // on an even count.
        if (hex.size() % 2)
            throw BadField(where + ".hex: odd number of digits");
        for (size_t i = 0; i < hex.size(); i += 2) {
            // stoul alone would not do: it takes a pair such as "+1" as the number 1, and its own
            // exception would not name the field.
            if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
                throw BadField(where + ".hex: not a hex digit");
            out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
    } else {
        throw BadField(where + ": expected a text, an array of bytes or {\"hex\": \"...\"}");
    }
    if (out.size() > 4088)
        throw BadField(where + ": more than the 4088 data bytes of a message");
    return out;
}

// Also makes sure that obj is an object, so callers can go on to use contains and [] on it without
// a further test.
void onlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> keys) {
    if (!obj.is_object())
        throw BadField(where + ": expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* k : keys)
            known = known || it.key() == k;
        if (!known)
            throw BadField(where + ": unknown field \"" + it.key() + "\"");
    }
}

// The optional fields keep "not given" apart from a given 0 or empty value. dataLength is not
// compared with the size of data, so a script can make the two disagree.
ReplyOverride replyOverride(const json& v, const std::string& where) {
    onlyKeys(v, where, {"data", "dataLength", "status", "refuse", "delayMs"});
    ReplyOverride r;
    if (v.contains("data"))
        r.data = bytes(v["data"], where + ".data");
    if (v.contains("dataLength"))
        r.dataLength = uint16_t(integer(v["dataLength"], where + ".dataLength", 0, 0xFFFF));
    if (v.contains("status"))
        r.status = uint16_t(integer(v["status"], where + ".status", 0, 0xFFFF));
    if (v.contains("refuse"))
        r.refuse = code(v["refuse"], where + ".refuse");
    if (v.contains("delayMs"))
        r.delayMs = uint32_t(integer(v["delayMs"], where + ".delayMs", 0, 600000));
    return r;
}

// Leaves field untouched when the key is absent, which is how the defaults in Scenario.h survive.
// The value is cast to T after the range check, so the range passed in must lie within T.
template <class T>
void set(const json& obj, const char* key, T& field, const std::string& where, int64_t lo,
         int64_t hi) {
    if (obj.contains(key))
        field = T(integer(obj[key], where + "." + key, lo, hi));
}

void parse(const json& doc, Scenario& s) {
    onlyKeys(doc, "scenario",
             {"line", "config", "systemInfo1", "systemInfo2", "delayMs", "vanishAfter", "methods",
              "params", "commands"});
    if (doc.contains("line")) {
        const json& l = doc["line"];
        onlyKeys(l, "line",
                 {"idleMs", "handshakeMs", "trainingMs", "startDown", "lossOfSignal",
                  "downstreamKbps", "upstreamKbps", "standard", "attenuationDown", "attenuationUp",
                  "snrMargin", "fastPath"});
        LineSettings& ls = s.line;
        set(l, "idleMs", ls.idleMs, "line", 0, 600000);
        set(l, "handshakeMs", ls.handshakeMs, "line", 0, 600000);
        set(l, "trainingMs", ls.trainingMs, "line", 0, 600000);
        // Goes through pointers because the two flags are set in place in the line settings. A
        // number such as 1 is refused, not read as true.
        for (auto [key, flag] :
             {std::pair{"startDown", &ls.startDown}, std::pair{"fastPath", &ls.fastPath}}) {
            if (!l.contains(key))
                continue;
            if (!l[key].is_boolean())
                throw BadField(std::string("line.") + key + ": expected true or false");
            *flag = l[key].get<bool>();
        }
        if (l.contains("lossOfSignal")) {
            const json& los = l["lossOfSignal"];
            onlyKeys(los, "line.lossOfSignal", {"afterMs", "durationMs"});
            // The optional field cannot go through set directly, so the value passes through a
            // plain integer. Once "lossOfSignal" is present the loss is scheduled, with afterMs 0
            // if that key is missing.
            uint32_t after = 0;
            set(los, "afterMs", after, "line.lossOfSignal", 0, 86400000);
            ls.lossAfterMs = after;
            set(los, "durationMs", ls.lossDurationMs, "line.lossOfSignal", 0, 600000);
            // Tests the resulting duration, default included: {"afterMs": 0} passes because the
            // 3000 ms default stays, while an explicit 0 for both would leave a showtime and a
            // loss that take no time.
            if (uint64_t(after) + ls.lossDurationMs == 0)
                throw BadField("line.lossOfSignal: afterMs and durationMs cannot both be 0");
        }
        // Line values go out in units of 32 kbit/s in 16 bits.
        set(l, "downstreamKbps", ls.downstreamKbps, "line", 0, 65535 * 32);
        set(l, "upstreamKbps", ls.upstreamKbps, "line", 0, 65535 * 32);
        set(l, "standard", ls.standard, "line", 0, 0xFFFF);
        set(l, "attenuationDown", ls.attenuationDown, "line", -128, 127);
        set(l, "attenuationUp", ls.attenuationUp, "line", -128, 127);
        set(l, "snrMargin", ls.snrMargin, "line", -128, 127);
    }
    if (doc.contains("config")) {
        const json& c = doc["config"];
        onlyKeys(c, "config",
                 {"standard", "vpi", "vci", "mode", "encapsulation", "value1029", "value1030"});
        ConfigSettings& cs = s.config;
        set(c, "standard", cs.standard, "config", 0, 0xFFFF);
        set(c, "vpi", cs.vpi, "config", 0, 255);
        set(c, "vci", cs.vci, "config", 0, 0xFFFF);
        set(c, "encapsulation", cs.encapsulation, "config", 0, 255);
        set(c, "value1029", cs.value1029, "config", 0, 255);
        set(c, "value1030", cs.value1030, "config", 0, 255);
        if (c.contains("mode")) {
            // A mode that is not a text becomes an empty one, so it fails the test below with the
            // same message as an unknown word.
            std::string mode = c["mode"].is_string() ? c["mode"].get<std::string>() : "";
            if (mode != "ethernet" && mode != "ppp")
                throw BadField("config.mode: expected \"ethernet\" or \"ppp\"");
            cs.ppp = mode == "ppp";
        }
    }
    for (const char* key : {"systemInfo1", "systemInfo2"}) {
        if (!doc.contains(key))
            continue;
        // Goes through bytes, so these texts may also be given as a list or as hex, and share its
        // size limit.
        std::vector<uint8_t> text = bytes(doc[key], key);
        (std::string(key) == "systemInfo1" ? s.systemInfo1 : s.systemInfo2)
            .assign(text.begin(), text.end());
    }
    set(doc, "delayMs", s.delayMs, "scenario", 0, 600000);
    if (doc.contains("vanishAfter"))
        s.vanishAfter = uint32_t(integer(doc["vanishAfter"], "vanishAfter", 0, UINT32_MAX));
    if (doc.contains("methods")) {
        // Limiting the keys to these three spellings also guarantees that stoul below gets a plain
        // number.
        onlyKeys(doc["methods"], "methods", {"0", "1", "2"});
        for (auto it = doc["methods"].begin(); it != doc["methods"].end(); ++it) {
            std::string where = "methods." + it.key();
            onlyKeys(it.value(), where, {"refuse", "delayMs"});
            MethodOverride m;
            if (it.value().contains("refuse"))
                m.refuse = code(it.value()["refuse"], where + ".refuse");
            set(it.value(), "delayMs", m.delayMs, where, 0, 600000);
            s.methods[uint32_t(std::stoul(it.key()))] = m;
        }
    }
    for (const char* table : {"params", "commands"}) {
        if (!doc.contains(table))
            continue;
        const json& t = doc[table];
        if (!t.is_object())
            throw BadField(std::string(table) + ": expected an object");
        auto& target = std::string(table) == "params" ? s.params : s.commands;
        for (auto it = t.begin(); it != t.end(); ++it) {
            std::string where = std::string(table) + "." + it.key();
            // Two spellings of one number share an entry. The JSON object is walked in sorted key
            // order, so with both "0x1EA" and "490" present the answer for "490" replaces the
            // other.
            target[key16(it.key(), where)] = replyOverride(it.value(), where);
        }
    }
}

} // namespace

bool parseScenario(const std::string& text, Scenario& scenario, std::string& error) {
    try {
        json doc = json::parse(text);
        // Starts from fresh defaults, so nothing of the caller's earlier scenario mixes with the
        // new one, and a failure halfway leaves the caller's object as it was.
        Scenario s;
        parse(doc, s);
        scenario = std::move(s);
        return true;
    } catch (const json::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
    } catch (const BadField& e) {
        // This handler and the JSON one must stand before std::exception, the base of both, or it
        // would take their errors first.
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

} // namespace modemsim
