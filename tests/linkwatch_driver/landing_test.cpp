// How a reply lands in each record field: the record starts filled with a marker byte,
// so a case shows both what the reply changed and what it left alone.
#include <ModemFixture.h>

#include <ManagementRequests.h>

#include <functional>

using namespace testing_modem;

namespace {

// One reply and what it should do to a record filled with the fill byte. An empty expectedChange
// means that the record must stay as it was.
template <class Record> struct LandingCase {
    const char* name;
    UInt16 paramId;
    ParamReply reply;
    Boolean expectedResult;
    std::function<void(Record&)> expectedChange; // applied to the starting record
    UInt8 fill = 0x5A;
};

// Takes ints so that cases can list plain numbers without casts; each is cut to its low byte.
std::vector<UInt8> bytes(std::initializer_list<int> list) {
    std::vector<UInt8> out;
    for (int b : list)
        out.push_back(UInt8(b));
    return out;
}

// Byte i holds 0x10 + i, so a value found in a record tells the offset it was read from.
std::vector<UInt8> sequence(size_t n) {
    std::vector<UInt8> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = UInt8(0x10 + i);
    return out;
}

// A dataLength of -1 stands for the real size of the data. Another value is sent as it is, even
// when it disagrees with the data.
ParamReply reply(std::vector<UInt8> data, int dataLength = -1, UInt16 status = 0) {
    ParamReply r;
    r.status = status;
    r.dataLength = UInt16(dataLength < 0 ? data.size() : size_t(dataLength));
    r.data = std::move(data);
    return r;
}

} // namespace

class LandingTest : public ModemTest {
protected:
    // Runs the cases against one driver, changing only its replies. The driver stays in place
    // afterwards, so a test can go on using drivers.back().
    template <class Record, class Query>
    void run(const std::vector<LandingCase<Record>>& cases, Query query) {
        FakeModem& modem = addDriver("com_brellwick_kelusb");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            modem.replies.clear();
            modem.replies[c.paramId] = c.reply;
            Record record, expected;
            // Both records are filled whole, padding included, because they are compared byte by
            // byte below.
            std::memset(&record, c.fill, sizeof record);
            std::memset(&expected, c.fill, sizeof expected);
            if (c.expectedChange)
                c.expectedChange(expected);
            capture();
            // 1 and 2 are the marker and the kind of the message, the kind being that of a query.
            Boolean result = query(&record, UInt8(1), UInt8(2), c.paramId);
            captured();
            EXPECT_EQ(result, c.expectedResult);
            EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
        }
    }
};

// Two-byte fields take at most dataLength bytes, and at most two, the first one landing high;
// one-byte fields take byte 0 without regard to the length.
TEST_F(LandingTest, ConfigurationFields) {
    using R = tDSL_CONFIG;
    // A lone byte 0x02 over the marker 0x5A gives 0x025A, since the low half is not written. The
    // vci case starts from 0 instead, so 0x23 reads as 0x2300. A status other than 0 turns 1028
    // and 1030 into kNotAvailable, but leaves the vci alone.
    std::vector<LandingCase<R>> cases = {
        {"standard, two bytes", 518, reply(bytes({0x00, 0x09})), 1, [](R& r) { r.standard = 9; }},
        {"standard, one byte lands high", 518, reply(bytes({0x02})), 1,
         [](R& r) { r.standard = 0x025A; }},
        {"standard, no bytes", 518, reply(bytes({0x02}), 0), 1, nullptr},
        {"vci, one byte b is b times 256", 1026, reply(bytes({0x23})), 1,
         [](R& r) { r.vci = 0x2300; }, 0},
        {"vci, more than it holds", 1026, reply(bytes({1, 2, 3, 4}), 4088), 1,
         [](R& r) { r.vci = 0x0102; }},
        {"vci, a length past the message", 1026, reply(bytes({1, 2, 3}), 65535), 1,
         [](R& r) { r.vci = 0x0102; }},
        {"vpi takes byte 0 whatever the length", 1025, reply(bytes({0xFF, 0x01}), 0), 1,
         [](R& r) { r.vpi = 0xFF; }},
        {"ethernet encapsulation", 1027, reply(bytes({2})), 1,
         [](R& r) { r.ethernetEncapsulation = 2; }},
        {"ppp encapsulation not available", 1028, reply(bytes({1}), 1, 1), 1,
         [](R& r) { r.pppEncapsulation = kNotAvailable; }},
        {"ppp encapsulation", 1028, reply(bytes({1})), 1, [](R& r) { r.pppEncapsulation = 1; }},
        {"1029, long reply keeps its neighbours", 1029, reply(bytes({7, 8, 9}), 4088), 1,
         [](R& r) { r.value1029 = 7; }},
        {"1030 not available", 1030, reply(bytes({3}), 1, 0x8000), 1,
         [](R& r) { r.value1030 = kNotAvailable; }},
        {"status is not looked at for other ids", 1026, reply(bytes({0, 35}), 2, 1), 1,
         [](R& r) { r.vci = 35; }},
        {"unknown id stores nothing", 999, reply(bytes({1, 2})), 1, nullptr},
        {"refused query stores nothing", 518,
         [] {
             // reply() leaves the result at success, so the refusal is set afterwards. The message
             // still carries 0 and 9, which must not reach the record.
             ParamReply r = reply(bytes({0, 9}));
             r.result = 0x3C;
             return r;
         }(),
         0, nullptr},
    };
    run(cases, GetConfigParam);
}

TEST_F(LandingTest, AdvancedStatusFields) {
    using R = tADVANCED_STATUS;
    // The margin is one signed byte: 0xF6 is 246 - 256 = -10, and the byte after it is ignored.
    // The ATM ids don't follow the order of the words (1023 is word 4, 773 is word 6), so each has
    // a case of its own.
    std::vector<LandingCase<R>> cases = {
        {"state takes byte 0", 4, reply(bytes({2}), 0), 1, [](R& r) { r.opState = 2; }},
        {"attenuation FA 04", 491, reply(bytes({0xFA, 0x04})), 1,
         [](R& r) { r.attenuation = SInt16(0xFA04); }},
        {"attenuation, one byte", 491, reply(bytes({0x10})), 1,
         [](R& r) { r.attenuation = 0x105A; }},
        {"snr margin F6", 495, reply(bytes({0xF6, 0x11})), 1, [](R& r) { r.snrMargin = -10; }},
        {"counters, whole block", 492, reply(sequence(44)), 1,
         [](R& r) {
             // Each word takes two bytes, the high one first: word 0 is 0x1011 and word 21 is
             // 0x3A3B.
             for (int k = 0; k < 22; ++k)
                 r.lineCounters.word[k] = UInt16(((0x10 + 2 * k) << 8) | (0x11 + 2 * k));
         }},
        {"counters, three bytes", 492, reply(bytes({0xFF, 0xFF, 0x01})), 1,
         [](R& r) {
             // Three bytes fill word 0 and the high half of word 1, whose low half keeps the
             // marker: 0x015A.
             r.lineCounters.word[0] = 0xFFFF;
             r.lineCounters.word[1] = 0x015A;
         }},
        {"counters, more than the block", 492, reply(sequence(100), 4088), 1,
         [](R& r) {
             // The expected block is the same as for 44 bytes: the copy ends with the 22 words,
             // and what follows them in the record keeps its marker.
             for (int k = 0; k < 22; ++k)
                 r.lineCounters.word[k] = UInt16(((0x10 + 2 * k) << 8) | (0x11 + 2 * k));
         }},
        {"atm 769 is word 0", 769, reply(bytes({0x80, 0, 0, 1})), 1,
         [](R& r) { r.atmStatistics.word[0] = 0x80000001u; }},
        {"atm 897 is word 1", 897, reply(bytes({0, 0, 1, 0})), 1,
         [](R& r) { r.atmStatistics.word[1] = 256; }},
        {"atm 898 is word 2", 898, reply(bytes({0, 0, 0, 2})), 1,
         [](R& r) { r.atmStatistics.word[2] = 2; }},
        {"atm 903 is word 3", 903, reply(bytes({0, 0, 0, 3})), 1,
         [](R& r) { r.atmStatistics.word[3] = 3; }},
        {"atm 1023 is word 4", 1023, reply(bytes({0, 0, 0, 4})), 1,
         [](R& r) { r.atmStatistics.word[4] = 4; }},
        {"atm 899 is word 5", 899, reply(bytes({0, 0, 0, 5})), 1,
         [](R& r) { r.atmStatistics.word[5] = 5; }},
        {"atm 773 is word 6", 773, reply(bytes({0, 0, 0, 6})), 1,
         [](R& r) { r.atmStatistics.word[6] = 6; }},
        {"atm 901 is word 7, long reply", 901, reply(bytes({0, 0, 0, 7, 9, 9}), 4088), 1,
         [](R& r) { r.atmStatistics.word[7] = 7; }},
        {"atm, two bytes land high", 901, reply(bytes({0x12, 0x34})), 1,
         [](R& r) { r.atmStatistics.word[7] = 0x12345A5Au; }},
        {"unknown id", 518, reply(bytes({1, 2})), 1, nullptr},
    };
    run(cases, GetAdvancedStatus);
}

// The text needs room for a closing NUL in 64 bytes, so 63 is the longest that fits and 64 fails
// with nothing stored. The length is checked before the id: an unknown id succeeds with a short
// text and fails with a long one.
TEST_F(LandingTest, SystemInformationTexts) {
    using R = tSYSTEM_INFO;
    std::vector<UInt8> text63(63, 'a');
    // The NUL is added by the query and not by the driver. "hi" therefore changes three bytes, an
    // empty text changes one, and the rest of the field keeps its marker.
    std::vector<LandingCase<R>> cases = {
        {"63 bytes fit with their NUL", 1, reply(text63), 1,
         [](R& r) {
             std::memset(r.systemInfo1, 'a', 63);
             r.systemInfo1[63] = '\0';
         }},
        {"64 bytes fail", 1, reply(std::vector<UInt8>(64, 'b')), 0, nullptr},
        {"64 bytes fail for any id", 7, reply(std::vector<UInt8>(64, 'b')), 0, nullptr},
        {"second text, no NUL sent", 484, reply(bytes({'h', 'i'})), 1,
         [](R& r) { std::memcpy(r.systemInfo2, "hi", 3); }},
        {"empty text", 484, reply({}), 1, [](R& r) { r.systemInfo2[0] = '\0'; }},
        {"unknown id", 7, reply(bytes({'x'})), 1, nullptr},
    };
    run(cases, GetSystemInfoParam1);
}

// The state byte is unsigned in the record: 0xF3 is stored as 243, with no sign carried into a
// wider field.
TEST_F(LandingTest, DslStatusFields) {
    using R = tDSL_STATUS;
    std::vector<LandingCase<R>> cases = {
        {"state zero-extends byte 0", 4, reply(bytes({0xF3}), 0), 1,
         [](R& r) { r.opState = 0xF3; }},
        {"unknown id", 5, reply(bytes({1})), 1, nullptr},
    };
    run(cases, GetDslStatusParam1);

    // The status block, asked for while the line is up.
    FakeModem& modem = *drivers.back();
    modem.replies.clear();
    // Each expected value below names its offset: 0x1415 comes from bytes 4 and 5, and 0x3435 from
    // bytes 36 and 37, the last of the block.
    std::vector<UInt8> block = sequence(38);
    // The length claims 60 bytes where 38 were given; the fields must still land in their places.
    modem.replies[490] = reply(block, 60);
    tDSL_STATUS status;
    std::memset(&status, 0, sizeof status);
    // State 2 is needed here: with the line in state 3 the query succeeds without asking for the
    // block.
    status.opState = 2;
    capture();
    EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 490), 1);
    captured();
    EXPECT_EQ(status.lineStatus.lineValue1, 0x1415);
    EXPECT_EQ(status.lineStatus.totalSelector, 0x1617);
    EXPECT_EQ(status.lineStatus.lineValue2, 0x1C1D);
    EXPECT_EQ(status.lineStatus.lineStandard, 0x3435);
    // Byte 35 of the block, 0x10 + 35 = 0x33: the array starts at offset 14, and 14 + 21 = 35.
    EXPECT_EQ(status.lineStatus.reserved14[21], 0x33);
}
