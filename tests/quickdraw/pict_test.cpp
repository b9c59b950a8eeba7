/*
 * Checks picture decoding pixel by pixel. Most tests build an image with `makeImage`, encode it
 * with `Writer` and pass the bytes to `draw`, which plays them into a world filled with
 * `kSentinel` and returns the error together with the pixels. The sentinel is not a palette
 * colour, so a refused picture can be shown to have drawn nothing. Several tests also run
 * GetPictInfo over the same bytes, since it must accept or refuse them as drawing does. The last
 * tests read files from the test data folder and skip their first 512 bytes.
 */
#include "PictWriter.h"

#include <MacMemory.h>
#include <Pict.h>
#include <PictUtils.h>
#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using pictwriter::Image;
using pictwriter::Writer;

namespace {

constexpr uint32_t kSentinel = 0x123456;

// The caller owns the handle and must release it. An empty vector copies nothing, which the
// truncation test uses for length 0.
PicHandle toHandle(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(*h));
    return reinterpret_cast<PicHandle>(h);
}

// Colours that survive 5-bit components exactly, so one image serves every depth.
const uint32_t kPalette[] = {0x000000, 0xFFFFFF, 0xC60042, 0x0084FF, 0x42C684, 0xFF8400,
                             0x844284, 0x00C6C6, 0xC6C600, 0x424242, 0xFF0000, 0x0000FF,
                             0x00FF00, 0x84FFC6, 0xC68442, 0x4200C6};

// An image with runs (for PackBits' repeats) and noise (for its literals) in at most
// `colors` colours.
Image makeImage(int width, int height, int colors) {
    Image img{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // In the left third the colour depends on the row alone, so at width 30 each row opens
            // with a run of ten. Below width 3 that part is empty.
            int i = x < width / 3 ? y : (x * 7 + y * 3 + (x * y) % 5);
            // Only the first `colors` entries are used. With two, the image is pure black and
            // white, which is all that a 1-bit BitMap can hold.
            img.px.push_back(kPalette[i % colors]);
        }
    return img;
}

struct Drawn {
    OSErr err;
    std::vector<uint32_t> px;
};

// Draws the picture into a world of `width` by `height` filled with the sentinel.
Drawn draw(const std::vector<uint8_t>& bytes, int width, int height, const Rect* dst = nullptr) {
    // Each call makes its own world and puts the previous port back before disposing of it, so
    // calls do not affect one another.
    GWorldPtr world;
    Rect bounds{0, 0, short(height), short(width)};
    EXPECT_EQ(NewGWorld(&world, 0, &bounds, nil, nil, 0), noErr);
    CGrafPtr saved;
    GDHandle savedDevice;
    GetGWorld(&saved, &savedDevice);
    SetGWorld(world, nil);
    auto* px = reinterpret_cast<uint32_t*>(GetPixBaseAddr(GetGWorldPixMap(world)));
    // Filling and copying treat the pixels as one block, which needs rows without padding between
    // them.
    std::fill(px, px + width * height, kSentinel);
    PicHandle pic = toHandle(bytes);
    DrawPicture(pic, dst ? dst : &bounds);
    // The error is read right after drawing, before another call can replace it, and the pixels
    // are copied because DisposeGWorld releases the originals.
    Drawn out{QDError(), std::vector<uint32_t>(px, px + width * height)};
    KillPicture(pic);
    SetGWorld(saved, savedDevice);
    DisposeGWorld(world);
    return out;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error, so callers have to check
    // the size or what they parse from it.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Image readPpm(const std::string& path) {
    std::vector<uint8_t> b = readFile(path);
    std::string head(b.begin(), b.begin() + std::min<size_t>(b.size(), 32));
    int w = 0, h = 0, max = 0, used = 0;
    // `%n` stores how many characters were read but does not count as a conversion, so a good
    // header gives 3. Header comments are not understood.
    EXPECT_EQ(std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3) << path;
    Image img{w, h, {}};
    // One whitespace byte separates the header from the pixels: after "P6 13 7 255" `used` is 11
    // and the pixels start at 12. The loop stops before an incomplete triple, so a short file
    // gives fewer pixels than w * h.
    for (size_t i = size_t(used) + 1; i + 2 < b.size() + 0 && img.px.size() < size_t(w * h); i += 3)
        img.px.push_back(uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8 | b[i + 2]);
    return img;
}

} // namespace

// A negative result stands for refused input, and then the output is not compared. `capacity` is
// the room given to the decoder, which lets a row ask for more than fits: 0xFE wants three bytes
// where there are two.
TEST(PackBits, Table) {
    struct Case {
        std::vector<uint8_t> in;
        int unit;
        size_t capacity;
        long result;
        std::vector<uint8_t> out;
    } cases[] = {
        {{}, 1, 8, 0, {}},
        {{0x02, 'a', 'b', 'c'}, 1, 8, 3, {'a', 'b', 'c'}},
        {{0xFE, 'x'}, 1, 8, 3, {'x', 'x', 'x'}},
        {{0x80, 0x00, 'q'}, 1, 8, 1, {'q'}}, // -128 is nothing
        {{0x01, 'a', 'b', 0xFD, 'z'}, 1, 8, 6, {'a', 'b', 'z', 'z', 'z', 'z'}},
        {{0x81, 'r'}, 1, 200, 128, std::vector<uint8_t>(128, 'r')}, // longest repeat
        {{0x03, 'a', 'b'}, 1, 8, -1, {}},                           // literal past the input
        {{0xFE}, 1, 8, -1, {}},                                     // repeat without its byte
        {{0xFE, 'x'}, 1, 2, -1, {}},                                // past the output
        {{0x00, 0x12, 0x34, 0xFF, 0xAB, 0xCD}, 2, 8, 6, {0x12, 0x34, 0xAB, 0xCD, 0xAB, 0xCD}},
        {{0xFF, 0xAB}, 2, 8, -1, {}}, // half a word
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.capacity, 0xEE);
        long got = pict::unpackBits(c.in.data(), c.in.size(), out.data(), c.capacity, c.unit);
        EXPECT_EQ(got, c.result);
        if (got >= 0) {
            out.resize(size_t(got));
            EXPECT_EQ(out, c.out);
        }
    }
    // And back: our encoder's output unpacks to what it packed.
    std::vector<uint8_t> row;
    // The 140 equal bytes exceed the longest repeat and split into 128 and 12. The 160 that follow
    // differ from their neighbours and split into literals of 128 and 32, so both limits of the
    // encoder are crossed.
    for (int i = 0; i < 300; ++i)
        row.push_back(uint8_t(i < 140 ? 7 : i * 13));
    std::vector<uint8_t> packed = pictwriter::packBits(row);
    // The buffer is exactly as long as the row, so one byte too many would be an error.
    std::vector<uint8_t> back(row.size());
    EXPECT_EQ(pict::unpackBits(packed.data(), packed.size(), back.data(), back.size()),
              long(row.size()));
    EXPECT_EQ(back, row);
}

TEST(Pict, EveryOpcodeDepthAndPackingDecodesExactly) {
    struct Case {
        uint16_t opcode;
        int depth;
        int packType;
        int cmpCount;
        int width;
        bool pixMap;
        // 0 lets the writer choose. Widths such as 600 at depth 4 (300 bytes) and 90 at depth 32
        // (360 bytes) give rows whose packed length takes a word instead of a byte.
        int rowBytes = 0;
    } cases[] = {
        // rowBytes below 8: rows stored plain, whatever the opcode.
        {0x98, 8, 0, 1, 5, true, 6},  {0x99, 1, 0, 1, 7, false, 2}, {0x9A, 16, 0, 3, 3, true, 6},
        {0x9A, 32, 0, 3, 1, true, 4}, {0x90, 1, 0, 1, 20, false},   {0x91, 1, 0, 1, 20, false},
        {0x98, 1, 0, 1, 70, false},   {0x99, 1, 0, 1, 9, false},    {0x90, 2, 0, 1, 13, true},
        {0x98, 2, 0, 1, 40, true},    {0x98, 4, 0, 1, 33, true},    {0x99, 4, 0, 1, 600, true},
        {0x90, 8, 0, 1, 9, true},     {0x98, 8, 0, 1, 30, true},    {0x98, 8, 0, 1, 260, true},
        {0x98, 1, 0, 1, 64, true},    {0x9A, 16, 0, 3, 20, true},   {0x9A, 16, 3, 3, 150, true},
        {0x9B, 16, 1, 3, 7, true},    {0x9A, 32, 0, 3, 20, true},   {0x9A, 32, 4, 3, 90, true},
        {0x9A, 32, 4, 4, 25, true},   {0x9B, 32, 1, 3, 6, true},    {0x9A, 32, 2, 3, 11, true},
        {0x9A, 32, 4, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode) + " depth " + std::to_string(c.depth) +
                     " packType " + std::to_string(c.packType) + " width " +
                     std::to_string(c.width));
        const int height = 5;
        // An indexed image may use no more colours than its depth can number: 2 at depth 1, 4 at
        // depth 2. From depth 4 on, the whole palette is used.
        int colors = c.depth >= 4 ? 16 : (1 << c.depth);
        Image img = makeImage(c.width, height, colors);
        Writer w(2, Rect{0, 0, short(height), short(c.width)});
        pictwriter::Bitmap b;
        b.opcode = c.opcode;
        b.depth = c.depth;
        b.packType = c.packType;
        b.cmpCount = c.cmpCount;
        b.pixMap = c.pixMap;
        b.rowBytes = c.rowBytes;
        w.bitmap(img, b);
        std::vector<uint8_t> bytes = w.finish();
        Drawn d = draw(bytes, c.width, height);
        ASSERT_EQ(d.err, noErr);
        EXPECT_EQ(d.px, img.px);

        // `draw` has released its own handle, so the information is read from a second one made
        // from the same bytes.
        PicHandle pic = toHandle(bytes);
        PictInfo info;
        ASSERT_EQ(GetPictInfo(pic, &info, 0, 0, 0, 0), noErr);
        EXPECT_EQ(info.sourceRect.right, c.width);
        EXPECT_EQ(info.depth, c.depth);
        EXPECT_EQ(info.version, 2);
        // Opcodes such as 0x98 carry either kind of map. The flag in rowBytes decides which
        // counter goes up, not the opcode.
        EXPECT_EQ(c.pixMap ? info.pixMapCount : info.bitMapCount, 1);
        KillPicture(pic);
    }
}

TEST(Pict, VersionOneFrameOffsetScalingAndMask) {
    // Version 1, a frame that does not start at (0, 0), drawn twice its size.
    Image img = makeImage(16, 4, 2);
    // The frame is 16 by 4 with its corner at (20, 10). The bitmap's destination is that same
    // rectangle, so its first pixel must land on the corner of whatever rectangle the picture is
    // drawn into.
    Writer w(1, Rect{10, 20, 14, 36});
    pictwriter::Bitmap b;
    b.opcode = 0x98;
    b.depth = 1;
    b.pixMap = false;
    b.dstRect = Rect{10, 20, 14, 36};
    w.bitmap(img, b);
    std::vector<uint8_t> bytes = w.finish();
    Rect twice{0, 0, 8, 32};
    Drawn d = draw(bytes, 32, 8, &twice);
    ASSERT_EQ(d.err, noErr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(d.px[size_t(y * 32 + x)], img.at(x / 2, y / 2)) << x << "," << y;

    // A Rgn form draws only inside its mask.
    Image full = makeImage(8, 8, 16);
    Writer m(2, Rect{0, 0, 8, 8});
    pictwriter::Bitmap rb;
    rb.opcode = 0x99;
    // The mask is in the picture's coordinates, like the destination. The four columns and rows
    // from 2 to 5 are drawn, and the border around them keeps the sentinel.
    rb.mask = Rect{2, 2, 6, 6};
    m.bitmap(full, rb);
    d = draw(m.finish(), 8, 8);
    ASSERT_EQ(d.err, noErr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(d.px[size_t(y * 8 + x)], inside ? full.at(x, y) : kSentinel);
        }
}

TEST(Pict, SkipsEveryOtherOpcodeByItsLength) {
    Image img = makeImage(12, 3, 16);
    Writer w(2, Rect{0, 0, 3, 12});
    // The data is given without its pad byte, because `Writer::op` adds one before the next opcode
    // when the offset is odd. A decoder that forgets the pad loses its place at the next opcode.
    auto op = [&](uint16_t code, std::vector<uint8_t> data) {
        w.op(code);
        w.bytes(data);
    };
    // A region's size word counts itself: 10 is the word and the 8 bytes of bounds.
    op(0x0001, {0, 10, 0, 0, 0, 0, 0, 3, 0, 12});                 // clip region: the frame
    op(0x00A0, {0, 1});                                           // short comment
    // A word for the kind and a word for the length come first, and only the 3 bytes after them
    // are counted.
    op(0x00A1, {0, 100, 0, 3, 'a', 'b', 'c'});                    // long comment, odd length
    op(0x0004, {1});                                              // text face, padded
    op(0x0028, {0, 1, 0, 1, 2, 'h', 'i'});                        // long text
    op(0x002B, {1, 1, 1, 'x'});                                   // DHDV text
    op(0x001A, {0, 0, 0, 0, 0, 0});                               // RGB fore colour
    // Pattern type 2 has a fixed length: the type word, 8 bytes of pattern and 6 of colour, 16 in
    // all.
    op(0x0012, {0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9}); // RGB pixel pattern
    op(0x0031, {0, 0, 0, 0, 0, 1, 0, 1});                         // paint rect
    op(0x0038, {});                                               // frame same rect
    op(0x0060, {0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 90});            // frame arc
    op(0x0070, {0, 10, 0, 0, 0, 0, 0, 1, 0, 1});                  // frame poly
    op(0x0081, {0, 10, 0, 0, 0, 0, 0, 1, 0, 1});                  // paint region
    op(0x0020, {0, 0, 0, 0, 0, 1, 0, 1});                         // line
    op(0x002C, {0, 3, 0, 1, 'F'});                                // font name, word length
    op(0x00D0, {0, 0, 0, 2, 7, 7});                               // reserved, long length
    // The length comes from the opcode itself: the high byte is 2, so 2 * 2 = 4 bytes follow.
    op(0x0200, {1, 2, 3, 4});                                     // reserved, 2 x high byte
    op(0x8000, {});                                               // reserved, no data
    op(0x8200, {0, 0, 0, 3, 1, 2, 3});                            // reserved, long length, odd
    op(0x0092, {0, 1, 0});                                        // reserved, word length
    pictwriter::Bitmap b;
    b.opcode = 0x98;
    // The bitmap comes after all the skipped opcodes, so a wrong length for one of them would
    // throw the decoder off before it gets here. It also covers the whole frame and hides whatever
    // the shapes above may have drawn.
    w.bitmap(img, b);
    // A comment behind the bitmap shows that decoding goes on at the right place after the last
    // row.
    op(0x00A0, {0, 2});
    std::vector<uint8_t> bytes = w.finish();
    Drawn d = draw(bytes, 12, 3);
    ASSERT_EQ(d.err, noErr);
    EXPECT_EQ(d.px, img.px);

    PicHandle pic = toHandle(bytes);
    PictInfo info;
    ASSERT_EQ(GetPictInfo(pic, &info, 0, 0, 0, 0), noErr);
    // Two comments come before the bitmap and one after it.
    EXPECT_EQ(info.commentCount, 3);
    EXPECT_EQ(info.textCount, 2);
    EXPECT_EQ(info.rectCount, 2);
    EXPECT_EQ(info.arcCount, 1);
    EXPECT_EQ(info.polyCount, 1);
    // Only the painted region counts; the clip region at the start does not.
    EXPECT_EQ(info.regionCount, 1);
    EXPECT_EQ(info.lineCount, 1);
    EXPECT_EQ(info.pixMapCount, 1);
    // Resolutions are 16.16 fixed point, so 72 is stored as 72 << 16.
    EXPECT_EQ(info.hRes, 72 << 16);
    KillPicture(pic);
}

TEST(Pict, TruncatedPicturesFailCleanlyAtEveryLength) {
    Image img = makeImage(30, 4, 16);
    Writer w(2, Rect{0, 0, 4, 30});
    pictwriter::Bitmap b;
    b.opcode = 0x9A;
    b.depth = 32;
    w.bitmap(img, b);
    // With a comment behind the bitmap, some of the cuts fall after the image data is already
    // complete.
    w.op(0x00A1);
    w.bytes({0, 1, 0, 2, 'o', 'k'});
    std::vector<uint8_t> bytes = w.finish();
    // The longest cut is two bytes short and lacks just the end opcode.
    for (size_t n = 0; n + 1 < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        Drawn d = draw(cut, 30, 4);
        ASSERT_EQ(d.err, pictureDataErr) << "length " << n;
        // This holds even for cuts that contain the whole bitmap, so a picture must be checked to
        // its end before anything is drawn.
        ASSERT_EQ(d.px, std::vector<uint32_t>(30 * 4, kSentinel)) << "length " << n;
        PicHandle pic = toHandle(cut);
        PictInfo info;
        ASSERT_EQ(GetPictInfo(pic, &info, 0, 0, 0, 0), pictureDataErr) << "length " << n;
        KillPicture(pic);
    }
}

TEST(Pict, LyingPicturesAreRefused) {
    Image img = makeImage(20, 3, 16);
    auto base = [&](uint16_t opcode, int depth) {
        Writer w(2, Rect{0, 0, 3, 20});
        pictwriter::Bitmap b;
        b.opcode = opcode;
        b.depth = depth;
        w.bitmap(img, b);
        return w.finish();
    };
    // Offsets into a PackBitsRect picture of ours: the opcode sits at 40.
    std::vector<uint8_t> good = base(0x98, 8);
    // If the writer's header ever changes length, these two checks fail before the patches can
    // land on the wrong fields.
    ASSERT_EQ(good[40], 0x00);
    ASSERT_EQ(good[41], 0x98);
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"rowBytes smaller than the width", 42, {0x80, 0x08}},
        {"bounds empty", 44, {0, 3, 0, 0, 0, 0, 0, 20}},
        {"bounds too large", 44, {0x80, 0x00, 0x80, 0x00, 0x7F, 0xFF, 0x7F, 0xFF}},
        {"pixel size unknown", 70, {0, 3}},
        {"colour table of 300 entries", 94, {0x01, 0x2B}},
        {"colour table of negative size", 94, {0xFF, 0xFE}},
        {"not a picture version", 10, {0x00, 0x11, 0x03, 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        Drawn d = draw(bad, 20, 3);
        EXPECT_EQ(d.err, pictureDataErr) << c.what;
        EXPECT_EQ(d.px, std::vector<uint32_t>(20 * 3, kSentinel)) << c.what;
    }
    // A row count reaching past the picture's end (the first count sits at 110).
    std::vector<uint8_t> direct = base(0x9A, 32);
    // The untouched picture must draw first, so that the refusal below can only come from the
    // changed byte.
    ASSERT_EQ(draw(direct, 20, 3).err, noErr);
    // Rows of 80 bytes have a one-byte count, so this claims 255 bytes. The three packed rows
    // together stay well below that.
    direct[110] = 0xFF;
    EXPECT_EQ(draw(direct, 20, 3).err, pictureDataErr);
    // No end opcode.
    std::vector<uint8_t> endless = good;
    // The end opcode takes the last two bytes, so the bitmap itself is still whole.
    endless.resize(endless.size() - 2);
    EXPECT_EQ(draw(endless, 20, 3).err, pictureDataErr);
    // An empty or missing handle.
    PictInfo info;
    EXPECT_EQ(GetPictInfo(nullptr, &info, 0, 0, 0, 0), pictureDataErr);
    DrawPicture(nullptr, &info.sourceRect);
    EXPECT_EQ(QDError(), pictureDataErr);
}

TEST(Pict, ImageMagickFilesDecodeToTheirSourcePixels) {
    const char* names[] = {"pal_small", "pal_40",  "pal_220", "true_2",
                           "true_60",   "grey_30", "bw_13"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string stem = std::string(QD_TEST_DATA) + "/" + name;
        std::vector<uint8_t> file = readFile(stem + ".pct");
        // Picture data starts after a 512-byte file header. The check has to stop the test here,
        // because the iterator below would otherwise point past the end.
        ASSERT_GT(file.size(), 512u);
        Image want = readPpm(stem + ".ppm");
        std::vector<uint8_t> bytes(file.begin() + 512, file.end());
        Drawn d = draw(bytes, want.width, want.height);
        ASSERT_EQ(d.err, noErr);
        EXPECT_EQ(d.px, want.px);
    }
}

// What the installer's logo pane does with its picture: into a world of the picture's
// frame, its top-left pixel as the background colour, then copied into a window in
// transparent mode.
TEST(Pict, LogoPaneSequence) {
    std::vector<uint8_t> file = readFile(std::string(QD_TEST_DATA) + "/bw_13.pct");
    Size size = Size(file.size()) - 512;
    Handle h = NewHandle(size);
    ASSERT_NE(h, nullptr);
    std::copy(file.begin() + 512, file.end(), *h);
    // `pic` and `h` name the same block, so the single DisposeHandle after drawing releases both,
    // and `pic` must not be used after it.
    PicHandle pic = reinterpret_cast<PicHandle>(h);
    PictInfo info;
    ASSERT_EQ(GetPictInfo(pic, &info, 0, 0, 0, 0), noErr);
    Rect bounds = info.sourceRect;
    EXPECT_EQ(bounds.right, 13);
    EXPECT_EQ(bounds.bottom, 7);

    CGrafPtr savedPort;
    GDHandle savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    GWorldPtr gworld;
    ASSERT_EQ(NewGWorld(&gworld, 0, &bounds, nil, nil, 0), noErr);
    SetGWorld(gworld, nil);
    DrawPicture(pic, &bounds);
    DisposeHandle(h);
    RGBColor backColor;
    // Reads from the current port, so it has to happen while the offscreen world is still set.
    GetCPixel(0, 0, &backColor);
    EXPECT_EQ(backColor.red, 0xFFFF);

    // The port draws straight into this vector, so the vector must outlive the port and must not
    // be resized meanwhile.
    std::vector<uint32_t> window(40 * 20, 0xDDDDDD);
    GWorldPtr port;
    Rect wr{0, 0, 20, 40};
    ASSERT_EQ(NewGWorldFromPtr(&port, k32ARGBPixelFormat, &wr, nil, nil, 0,
                               reinterpret_cast<Ptr>(window.data()), 40 * 4),
              noErr);
    SetGWorld(port, nil);
    LockPixels(GetGWorldPixMap(gworld));
    // Transparent mode leaves out pixels that match the background colour of the port being drawn
    // into, so the colour is set only after switching to the window's port.
    RGBBackColor(&backColor);
    // 13 wide and 7 high like the picture, so the copy is not scaled and source pixel (x, y) lands
    // at (10 + x, 5 + y).
    Rect frame{5, 10, 12, 23};
    CopyBits(GetPortBitMapForCopyBits(gworld), GetPortBitMapForCopyBits(port), &bounds, &frame,
             transparent, nil);
    UnlockPixels(GetGWorldPixMap(gworld));
    EXPECT_EQ(window[size_t(5 * 40 + 10)], 0xDDDDDDu);    // white: the window shows through
    EXPECT_EQ(window[size_t((5 + 3) * 40 + 10 + 4)], 0u); // the black rectangle
    EXPECT_EQ(window[size_t(4 * 40 + 14)], 0xDDDDDDu);    // outside the frame
    // The saved port comes back first, so that neither world is current when it is disposed of.
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(port);
    DisposeGWorld(gworld);
}
