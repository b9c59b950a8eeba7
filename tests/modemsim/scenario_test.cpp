/*
 * Checks how scenario JSON becomes a Scenario, and what happens when it cannot. One test reads a
 * text that uses the various spellings of numbers, bytes and keys, then looks at the fields that
 * result. The other feeds in a table of bad texts and expects each to fail with a message that
 * names the field, leaving the caller's Scenario as it was.
 */
#include <Scenario.h>

#include <gtest/gtest.h>

using modemsim::parseScenario;
using modemsim::Scenario;

TEST(Scenario, ReadsEveryKindOfField) {
    const char* text = R"({
        "line": {"idleMs": 0, "handshakeMs": 10, "trainingMs": 20, "startDown": true,
                 "lossOfSignal": {"afterMs": 5000, "durationMs": 100},
                 "downstreamKbps": 1024, "standard": 9, "snrMargin": -4, "fastPath": true},
        "config": {"standard": 2, "vpi": 0, "vci": 65535, "mode": "ppp", "encapsulation": 1},
        "systemInfo1": "first", "systemInfo2": [104, 105],
        "delayMs": 5, "vanishAfter": 3,
        "methods": {"0": {"refuse": "0xe00002c7"}, "1": {"refuse": -5, "delayMs": 7}},
        "params": {"490": {"data": {"hex": "00 01 ff"}, "dataLength": 60, "status": 2},
                   "0x401": {"refuse": 77, "delayMs": 1}},
        "commands": {"0x8102": {"refuse": 12}}
    })";
    Scenario s;
    std::string error;
    // An ASSERT, because the lines below dereference optional fields that are set only after a
    // successful read.
    ASSERT_TRUE(parseScenario(text, s, error)) << error;
    EXPECT_EQ(s.line.handshakeMs, 10u);
    EXPECT_TRUE(s.line.startDown);
    EXPECT_TRUE(s.line.fastPath);
    EXPECT_EQ(*s.line.lossAfterMs, 5000u);
    EXPECT_EQ(s.line.lossDurationMs, 100u);
    EXPECT_EQ(s.line.downstreamKbps, 1024u);
    EXPECT_EQ(s.line.snrMargin, -4);
    EXPECT_EQ(s.config.vci, 65535);
    EXPECT_TRUE(s.config.ppp);
    EXPECT_EQ(s.systemInfo1, "first");
    // Text may also be given as a list of byte values: 104 and 105 are "h" and "i".
    EXPECT_EQ(s.systemInfo2, "hi");
    EXPECT_EQ(*s.vanishAfter, 3u);
    // Refusal codes may be hex strings or plain numbers, and negative ones are allowed, as the -5
    // below shows.
    EXPECT_EQ(*s.methods[0].refuse, kIOReturnUnsupported);
    EXPECT_EQ(*s.methods[1].refuse, -5);
    EXPECT_EQ(s.methods[1].delayMs, 7u);
    EXPECT_EQ(*s.params[490].data, (std::vector<uint8_t>{0, 1, 0xff}));
    // The stated length is kept apart from the data and may be larger: 60 here against three
    // bytes.
    EXPECT_EQ(*s.params[490].dataLength, 60);
    EXPECT_EQ(*s.params[490].status, 2);
    // Keys may be written in hex. "0x401" is 4 * 256 + 1 = 1025, so both spellings reach the same
    // entry.
    EXPECT_EQ(*s.params[1025].refuse, 77);
    EXPECT_EQ(*s.commands[0x8102].refuse, 12);

    Scenario empty;
    EXPECT_TRUE(parseScenario("{}", empty, error));
    // An empty object is a valid scenario, and fields it does not mention keep their defaults.
    EXPECT_EQ(empty.config.vpi, 8);
}

TEST(Scenario, RejectsBadFieldsWithAMessageNamingThem) {
    // Many of the texts go just past a limit: 256 for a byte, 70000 for a 16-bit ID, 0x1ffffffff
    // for a 32-bit code, and a lone hex digit where bytes need pairs. The second field is a part
    // of the message that leads the reader to the mistake, mostly the path of the field.
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"", "JSON"},
        {"{\"line\": ", "JSON"},
        {"[]", "expected an object"},
        {"{\"colour\": 1}", "colour"},
        {"{\"line\": {\"idleMs\": -1}}", "line.idleMs"},
        {"{\"line\": {\"idleMs\": 1.5}}", "line.idleMs"},
        {"{\"line\": {\"startDown\": 1}}", "line.startDown"},
        {"{\"line\": {\"fastPath\": \"yes\"}}", "line.fastPath"},
        {"{\"line\": {\"lossOfSignal\": {\"afterMs\": 0, \"durationMs\": 0}}}", "lossOfSignal"},
        {"{\"config\": {\"vpi\": 256}}", "config.vpi"},
        {"{\"config\": {\"mode\": \"atm\"}}", "config.mode"},
        {"{\"methods\": {\"3\": {}}}", "methods"},
        {"{\"params\": {\"abc\": {}}}", "params.abc"},
        {"{\"params\": {\"70000\": {}}}", "params.70000"},
        {"{\"params\": {\"4\": {\"data\": {\"hex\": \"0\"}}}}", "params.4.data"},
        {"{\"params\": {\"4\": {\"data\": {\"hex\": \"zz\"}}}}", "params.4.data"},
        {"{\"params\": {\"4\": {\"data\": [256]}}}", "params.4.data[0]"},
        {"{\"params\": {\"4\": {\"refuse\": \"0x1ffffffff\"}}}", "params.4.refuse"},
        {"{\"params\": {\"4\": {\"colour\": 1}}}", "colour"},
        {"{\"commands\": []}", "commands"},
    };
    for (const auto& c : cases) {
        Scenario s;
        // A value other than the default, set before the read, so that both a partial write and a
        // reset to defaults would show up in the last check.
        s.delayMs = 99;
        std::string error;
        EXPECT_FALSE(parseScenario(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(s.delayMs, 99u) << "a failed read changes nothing";
    }
}
