/*
 * Tests sending and receiving Apple events over Unix sockets, from the bytes of a frame up to
 * whole sends between processes. A fixed frame, kFrame, anchors the wire tests: encode must
 * produce it, decode must accept it, and altered copies of it must be refused. The other tests run
 * in a private folder that the fixture names through APPLE_EVENTS_DIR, where a receiver, a bare
 * socket or a forked listener waits while Outgoing builds an event and passes it to AESend. A
 * listening socket must exist before a send to it can succeed, so each test sets up its listeners
 * first.
 */
#include "AppleEventsFixture.h"

#include <AEWire.h>
#include <AppleEvents.h>
#include <Files.h>
#include <Processes.h>

#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using Bytes = std::vector<UInt8>;

// aevt/rest, return ID 7, transaction 42, mode 0x71, priority 0, time-out -1, sender
// 0x1234, one parameter '----' 'TEXT' "hi".
const Bytes kFrame = {0x00, 0x00, 0x00, 0x38, 'A',  'E',  'V',  'T',  0x00, 0x00, 0x00, 0x01,
                      'a',  'e',  'v',  't',  'r',  'e',  's',  't',  0x00, 0x00, 0x00, 0x07,
                      0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x71, 0x00, 0x00, 0xFF, 0xFF,
                      0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x00, 0x01, '-',  '-',
                      '-',  '-',  'T',  'E',  'X',  'T',  0x00, 0x00, 0x00, 0x02, 'h',  'i'};

// The same event as kFrame in decoded form; a change to either must be made in both. The leading
// length there is 0x38, or 56: the 60 bytes of the frame without the four of the length itself.
aewire::Event sampleEvent() {
    aewire::Event e;
    e.eventClass = kCoreEventClass;
    e.eventID = kAERestart;
    e.returnID = 7;
    e.transactionID = 42;
    e.sendMode = 0x71;
    e.priority = kAENormalPriority;
    e.timeout = kAEDefaultTimeout;
    e.senderPid = 0x1234;
    e.params.push_back({FOUR_CHAR_CODE("----"), FOUR_CHAR_CODE("TEXT"), {'h', 'i'}});
    return e;
}

// Overwrites four bytes in place, most significant first: 0x37 at 0 becomes 00 00 00 37. The
// vector is never grown, so at + 4 must not pass its end.
void putBE32(Bytes& b, size_t at, UInt32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = UInt8(v >> (24 - 8 * i));
}

// Gives a connected descriptor that the caller must close, or -1. Frames can then be written by
// hand, cut or damaged in ways AESend offers no means to produce.
int connectTo(const std::string& path) {
    // Zeroing the address and copying at most one byte less than the array keeps sun_path
    // terminated.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A bare listening socket at path, for what a receiver of ours would hide.
int listenAt(const std::string& path, int backlog) {
    // The bind creates a file at path that outlives the descriptor, so closing the result leaves a
    // socket file with no listener. The folder must exist already.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, backlog) != 0) {
        ADD_FAILURE() << "cannot listen on " << path << ": " << std::strerror(errno);
        return -1;
    }
    return fd;
}

// Expects one write to take all the bytes. A failed ASSERT returns from this helper only; the
// calling test goes on.
void writeBytes(int fd, const Bytes& b) {
    ASSERT_EQ(write(fd, b.data(), b.size()), ssize_t(b.size()));
}

// An event for target, created the way a program does.
struct Outgoing {
    // Both descriptors start as typeNull with no data, so the destructor has something defined to
    // dispose of even if a creation call fails.
    AEAddressDesc target{typeNull, nullptr};
    AppleEvent event{typeNull, nullptr};
    Outgoing(DescType type, const void* data, Size size, AEReturnID id = kAutoGenerateReturnID) {
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_EQ(AECreateDesc(type, data, size, &target), noErr);
        EXPECT_EQ(AECreateAppleEvent(kCoreEventClass, kAERestart, &target, id, 42, &event), noErr);
    }
    Outgoing(const Outgoing&) = delete;
    Outgoing& operator=(const Outgoing&) = delete;
    ~Outgoing() {
        AEDisposeDesc(&event);
        AEDisposeDesc(&target);
    }
    // The default mode adds up to 0x71, the value the receiving test looks for. The priority and
    // the time-out of 300 are fixed here and checked there as well.
    OSErr send(AESendMode mode = kAENoReply + kAEAlwaysInteract + kAECanSwitchLayer) {
        // The junk type shows that AESend itself resets the reply to typeNull, on refused sends as
        // well as on good ones.
        AppleEvent reply{FOUR_CHAR_CODE("junk"), nullptr};
        OSErr err = AESend(&event, &reply, mode, kAEHighPriority, 300, nullptr, nullptr);
        EXPECT_EQ(reply.descriptorType, typeNull);
        return err;
    }
};

// Outgoing cannot be copied, so the result is built directly in the caller's variable.
// AECreateDesc gets the address of the parameter, which lives until the constructor is done.
Outgoing toProcess(ProcessSerialNumber psn) {
    return Outgoing(typeProcessSerialNumber, &psn, sizeof psn);
}

const OSType kSig = FOUR_CHAR_CODE("Tst1");

using AppleEvents = fixture::EventsDir;

} // namespace

// Encoding the decoded event again compares every field that reaches the wire, without an equality
// operator for events.
TEST(AppleEventWire, FrameByteForByte) {
    EXPECT_EQ(aewire::encode(sampleEvent()), kFrame);
    aewire::Event back;
    ASSERT_EQ(aewire::decode(kFrame.data(), kFrame.size(), back), noErr);
    EXPECT_EQ(aewire::encode(back), kFrame);
}

// Each case spoils one thing in a copy of kFrame. Offsets count from the length word: tag at 4,
// version at 8, parameter count at 42, and the parameter's data length at 54. Setting that last
// one to 1 leaves the 'i' of "hi" over, while 3 asks for a byte beyond the end.
TEST(AppleEventWire, DecodeRefusesFramesThatLie) {
    struct Case {
        const char* what;
        size_t at; // where a big-endian word is overwritten (SIZE_MAX: none)
        UInt32 value;
        size_t keep; // bytes kept
        OSErr err;
    };
    const size_t none = SIZE_MAX, all = kFrame.size();
    // Where the cut is inside the parameter, the length is lowered to 0x37 to match the 59 bytes
    // kept. The frame is then consistent outside, and only the parameter's own length gives it
    // away.
    const Case cases[] = {
        {"empty", none, 0, 0, errAECorruptData},
        {"cut inside the fixed fields", none, 0, 30, errAECorruptData},
        {"cut inside the parameter", 0, 0x37, all - 1, errAECorruptData},
        {"length longer than the bytes", 0, 0x39, all, errAECorruptData},
        {"length shorter than the bytes", 0, 0x37, all, errAECorruptData},
        {"not AEVT", 4, FOUR_CHAR_CODE("AEVX"), all, errAECorruptData},
        {"version 2", 8, 2, all, errAENewerVersion},
        {"more parameters than are there", 42, 2, all, errAECorruptData},
        {"parameter count that cannot fit", 42, 0x7FFFFFFF, all, errAECorruptData},
        {"parameter past the end", 54, 3, all, errAECorruptData},
        {"bytes after the last parameter", 54, 1, all, errAECorruptData},
        {"no parameters but bytes left", 42, 0, all, errAECorruptData},
    };
    for (const Case& c : cases) {
        // The word is overwritten before the cut, while the copy still has its full size.
        Bytes b = kFrame;
        if (c.at != none)
            putBE32(b, c.at, c.value);
        b.resize(c.keep);
        aewire::Event e;
        // A marker value: it must still be there after the refusal, so decode may not fill in the
        // event piece by piece before it knows the frame is good.
        e.eventClass = 1;
        EXPECT_EQ(aewire::decode(b.data(), b.size(), e), c.err) << c.what;
        EXPECT_EQ(e.eventClass, 1u) << c.what << ": a refused frame must leave the event";
    }
}

// The signature is written as eight upper-case hexadecimal digits, leading zero included, so any
// four bytes make a usable file name: 'MACS' gives 4D414353. With the variable unset, the folder
// falls back to the shared default.
TEST_F(AppleEvents, SocketNames) {
    EXPECT_EQ(aewire::processSocketPath(4321), dir + "/4321.sock");
    EXPECT_EQ(aewire::signatureSocketPath(FOUR_CHAR_CODE("MACS")), dir + "/sign-4D414353.sock");
    EXPECT_EQ(aewire::signatureSocketPath(0x0a0b0c0d), dir + "/sign-0A0B0C0D.sock");
    unsetenv("APPLE_EVENTS_DIR");
    EXPECT_EQ(aewire::socketDir(), "/tmp/.apple-events");
}

// What AESend writes, taken off a bare socket that is only read after AESend has returned:
// with kAENoReply nothing waits for the receiver.
TEST_F(AppleEvents, SendWritesTheFrameAndDoesNotWait) {
    // No Receiver is created in this test, so the folder has to be made by hand before the bind.
    ASSERT_EQ(mkdir(dir.c_str(), 01777), 0);
    int listener = listenAt(aewire::processSocketPath(getpid()), 4);
    ASSERT_GE(listener, 0);
    ProcessSerialNumber me;
    ASSERT_EQ(GetCurrentProcess(&me), noErr);
    {
        Outgoing out = toProcess(me);
        // The constructor made an event with a generated return ID. It is replaced by one with ID
        // 7, because the bytes are compared with kFrame.
        AEDisposeDesc(&out.event);
        ASSERT_EQ(AECreateAppleEvent(kCoreEventClass, kAERestart, &out.target, 7, 42, &out.event),
                  noErr);
        ASSERT_EQ(AEPutParamPtr(&out.event, FOUR_CHAR_CODE("----"), typeNull, "xx", 2), noErr);
        // Putting a keyword again replaces it.
        ASSERT_EQ(
            AEPutParamPtr(&out.event, FOUR_CHAR_CODE("----"), FOUR_CHAR_CODE("TEXT"), "hi", 2),
            noErr);
        AppleEvent reply;
        ASSERT_EQ(AESend(&out.event, &reply, 0x71, kAENormalPriority, kAEDefaultTimeout, nullptr,
                         nullptr),
                  noErr);
    }
    int conn = accept(listener, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    Bytes got;
    UInt8 chunk[256];
    ssize_t n;
    // The loop ends when the sender's side is closed, so it also needs AESend to have closed its
    // connection; otherwise this read would block.
    while ((n = read(conn, chunk, sizeof chunk)) > 0)
        got.insert(got.end(), chunk, chunk + n);
    Bytes want = kFrame;
    // The sender field at offset 38 holds the real process ID; it is the one part of the frame
    // that varies between runs.
    putBE32(want, 38, UInt32(getpid()));
    EXPECT_EQ(got, want);
    close(conn);
    close(listener);
}

// Two receivers live in this process, one under its process ID and one under a signature. Events a
// and b name the process in two ways, by its real serial number and by kCurrentProcess, and must
// both reach the first; c must reach only the second.
TEST_F(AppleEvents, ToAProcessAndToASignature) {
    auto forMe = aewire::Receiver::forProcess();
    auto forSig = aewire::Receiver::forSignature(kSig);
    ASSERT_TRUE(forMe && forSig);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u) << "the shared folder is sticky and open to all";
    ASSERT_EQ(stat(forMe->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ProcessSerialNumber me;
    ASSERT_EQ(GetCurrentProcess(&me), noErr);
    Outgoing a = toProcess(me);
    Outgoing b = toProcess({0, kCurrentProcess});
    Outgoing c(typeApplSignature, &kSig, sizeof kSig);
    EXPECT_EQ(a.send(), noErr);
    EXPECT_EQ(b.send(), noErr);
    EXPECT_EQ(c.send(), noErr);

    std::vector<aewire::Event> mine;
    // next gives an empty result once no event comes within 200 ms, which ends the loop.
    while (auto e = forMe->next(200))
        mine.push_back(*e);
    ASSERT_EQ(mine.size(), 2u);
    for (const aewire::Event& e : mine) {
        EXPECT_EQ(e.eventClass, kCoreEventClass);
        EXPECT_EQ(e.eventID, kAERestart);
        EXPECT_GT(e.returnID, 0) << "generated return IDs are positive";
        EXPECT_EQ(e.transactionID, 42);
        EXPECT_EQ(e.sendMode, 0x71);
        EXPECT_EQ(e.priority, kAEHighPriority);
        EXPECT_EQ(e.timeout, 300);
        EXPECT_EQ(e.senderPid, UInt32(getpid()));
        EXPECT_TRUE(e.params.empty());
    }
    // Both events asked for kAutoGenerateReturnID, so two sends in a row must not share an ID.
    EXPECT_NE(mine[0].returnID, mine[1].returnID);
    auto bySig = forSig->next(200);
    ASSERT_TRUE(bySig);
    EXPECT_EQ(bySig->eventID, kAERestart);
    EXPECT_FALSE(forSig->next(0));

    // The path is copied first, because the receiver that knows it is destroyed on the next line.
    std::string path = forSig->path();
    forSig.reset();
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "a receiver removes its socket";
}

TEST_F(AppleEvents, RefusedSendsFailAtOnce) {
    ASSERT_EQ(mkdir(dir.c_str(), 01777), 0);
    // A socket file nobody listens on any more.
    const OSType staleSig = FOUR_CHAR_CODE("Stal");
    // Closing the descriptor leaves the socket file behind, so the path exists but a connection to
    // it is refused.
    close(listenAt(aewire::signatureSocketPath(staleSig), 1));
    const OSType fileSig = FOUR_CHAR_CODE("File");
    std::ofstream(aewire::signatureSocketPath(fileSig)) << "not a socket";
    // A receiver that takes nothing: its backlog fills up.
    const OSType fullSig = FOUR_CHAR_CODE("Full");
    int full = listenAt(aewire::signatureSocketPath(fullSig), 0);
    std::vector<int> waiting;
    // Connections that are never accepted pile up until one fails, which shows the queue is full;
    // 64 is only an upper bound. They must not block, or the connect that finds the queue full
    // would hang the test.
    for (int i = 0; i < 64; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, aewire::signatureSocketPath(fullSig).c_str(),
                     sizeof addr.sun_path - 1);
        // Stored before the connect, so that the descriptor whose connect fails is closed at the
        // end too.
        waiting.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            break;
    }
    // Four bytes, where a serial number has two 32-bit halves.
    const UInt8 shortPsn[4] = {};
    const OSType kpid = FOUR_CHAR_CODE("kpid");
    // Outgoing can be neither copied nor moved, so each entry of the array is built in place, and
    // the loop below takes it by reference.
    struct Case {
        const char* what;
        Outgoing out;
        AESendMode mode;
        OSErr err;
    };
    const AESendMode noReply = kAENoReply;
    // Nothing listens on this process's own socket here, yet the three cases with a wrong reply
    // mode expect an error about the mode, not procNotFound: the mode is judged before the target
    // is looked for. Process 1 does run, but has no socket in the private folder.
    Case cases[] = {
        {"running process without a socket", toProcess({0, 1}), noReply, procNotFound},
        {"no such process", toProcess({0, 0x7FFFFFF0}), noReply, procNotFound},
        {"no such application", Outgoing(typeApplSignature, "\0\0\0\1", 4), noReply, procNotFound},
        {"stale socket", Outgoing(typeApplSignature, &staleSig, 4), noReply, connectionInvalid},
        {"not a socket", Outgoing(typeApplSignature, &fileSig, 4), noReply, connectionInvalid},
        {"receiver not taking events", Outgoing(typeApplSignature, &fullSig, 4), noReply,
         errAETimeout},
        {"waiting for a reply", toProcess({0, kCurrentProcess}), kAEWaitReply, unimpErr},
        {"queueing the reply", toProcess({0, kCurrentProcess}), kAEQueueReply, unimpErr},
        {"no reply mode", toProcess({0, kCurrentProcess}), kAECanSwitchLayer, errAEUnknownSendMode},
        {"short serial number", Outgoing(typeProcessSerialNumber, shortPsn, 4), noReply,
         errAECorruptData},
        {"unknown address type", Outgoing(kpid, &kpid, 4), noReply, errAEUnknownAddressType},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.out.send(c.mode), c.err) << c.what;
    for (int fd : waiting)
        close(fd);
    close(full);

    // An address descriptor passed as if it were an event must be refused by its type.
    AEDesc plain;
    ASSERT_EQ(AECreateDesc(typeApplSignature, &kSig, 4, &plain), noErr);
    EXPECT_EQ(AESend(&plain, nullptr, kAENoReply, 0, kAEDefaultTimeout, nullptr, nullptr),
              errAENotAppleEvent);
    AppleEvent event;
    EXPECT_EQ(AECreateAppleEvent(kCoreEventClass, kAERestart, nullptr, -1, 0, &event), paramErr);
    // The event was not initialized, so a failed creation must still leave it as an empty
    // descriptor.
    EXPECT_EQ(event.descriptorType, typeNull);
    AEDisposeDesc(&plain);
    EXPECT_EQ(plain.dataHandle, nullptr);
    EXPECT_EQ(AEDisposeDesc(&plain), noErr) << "disposing twice is harmless";
}

// A socket must belong to the target's user or to root; for a signature the target's user
// is ours. The listener's own credentials count as well as the file's owner.
TEST_F(AppleEvents, SocketsOfOtherUsersAreRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    const uid_t nobody = 65534;
    auto forMe = aewire::Receiver::forProcess();
    ASSERT_TRUE(forMe);
    // The target process is root's but the file now is not, so its owner alone is enough for a
    // refusal, although the real receiver is still listening behind it.
    ASSERT_EQ(chown(forMe->path().c_str(), nobody, nobody), 0);
    EXPECT_EQ(toProcess({0, kCurrentProcess}).send(), errAEPrivilegeError);
    EXPECT_FALSE(forMe->next(100));

    struct Case {
        const char* what;
        OSType signature; // 0: the child's own pid socket
        bool chownToRoot; // the file then looks like root's
        OSErr err;
    };
    // The second and fourth cases differ only in the target. A process's own user may listen for
    // it, so a file given to root does no harm; a signature belongs to our user, so the listener's
    // credentials still cause a refusal behind root's file.
    const Case cases[] = {
        {"another user's process on its own socket", 0, false, noErr},
        {"its socket handed to root", 0, true, noErr},
        {"another user under our signature", kSig, false, errAEPrivilegeError},
        {"another user behind a file of root's", kSig, true, errAEPrivilegeError},
    };
    for (const Case& c : cases) {
        fixture::ListenerChild child({nullptr, nobody, c.signature});
        ASSERT_TRUE(child.listening()) << c.what;
        std::string path = c.signature ? aewire::signatureSocketPath(c.signature)
                                       : aewire::processSocketPath(child.pid());
        // The file can change hands only after the child reports that it listens, since its
        // receiver creates it.
        if (c.chownToRoot) {
            ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
        }
        ProcessSerialNumber psn = child.psn();
        Outgoing out = c.signature ? Outgoing(typeApplSignature, &c.signature, 4)
                                   : Outgoing(typeProcessSerialNumber, &psn, sizeof psn);
        EXPECT_EQ(out.send(), c.err) << c.what;
        // The error code is not enough: the child must also have received nothing after a refused
        // send, and exactly one event after a good one.
        EXPECT_EQ(child.collect().size(), c.err ? 0u : 1u) << c.what;
    }
}

// Frames arrive whole however they are cut; a bad frame costs only its own connection.
TEST_F(AppleEvents, ReceiverTakesWholeFramesAndDropsBadOnes) {
    auto r = aewire::Receiver::forSignature(kSig);
    ASSERT_TRUE(r);
    Bytes two = kFrame;
    Bytes second = kFrame;
    // Offset 16 holds the event ID, so the two frames can be told apart and their order checked.
    putBE32(second, 16, FOUR_CHAR_CODE("quit"));
    two.insert(two.end(), second.begin(), second.end());

    int split = connectTo(r->path());
    // Three bytes are less than the length word itself, so the receiver cannot even know how much
    // is to come.
    writeBytes(split, Bytes(two.begin(), two.begin() + 3));
    EXPECT_FALSE(r->next(50)) << "a sender that stalls holds nothing up";
    int junk = connectTo(r->path());
    Bytes bad = kFrame;
    putBE32(bad, 4, FOUR_CHAR_CODE("JUNK"));
    writeBytes(junk, bad);
    int huge = connectTo(r->path());
    // The claimed length is the largest 32-bit value, and only six bytes follow through. The
    // receiver must give up on the length alone, as the rest never arrives.
    writeBytes(huge, {0xFF, 0xFF, 0xFF, 0xFF, 'A', 'E'});
    int cut = connectTo(r->path());
    writeBytes(cut, Bytes(kFrame.begin(), kFrame.begin() + 20));
    close(cut);
    // The remaining 57 bytes of the first frame and all 60 of the second go in one write, so the
    // receiver must find the boundary between them.
    writeBytes(split, Bytes(two.begin() + 3, two.end()));

    std::vector<AEEventID> ids;
    while (auto e = r->next(200)) {
        ids.push_back(e->eventID);
        EXPECT_EQ(e->params.size(), 1u);
    }
    EXPECT_EQ(ids, (std::vector<AEEventID>{kAERestart, FOUR_CHAR_CODE("quit")}));
    // A read of 0 means the other side has closed; on a connection still open it would block. The
    // cut connection is not checked, since the test closed that one itself.
    for (int fd : {junk, huge}) {
        char c;
        EXPECT_EQ(read(fd, &c, 1), 0) << "the receiver hung up on a bad frame";
        close(fd);
    }
    close(split);
}
