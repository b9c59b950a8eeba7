/*
 * Builds Apple events in memory and sends them to other processes. AECreateDesc makes a
 * descriptor, such as the address that AECreateAppleEvent copies into a new event; AEPutParamPtr
 * adds parameters, and AESend works out the target's socket path and encodes a frame, which
 * deliver writes over a fresh connection. Storage behind dataHandle belongs to the descriptor
 * until AEDisposeDesc frees it. Sending is one way: a request for a reply is refused.
 */
#include <AppleEvents.h>

#include "ProcessIds.h"

#include <AEWire.h>
#include <Files.h>
#include <MacMemory.h>
#include <PosixIO.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A plain descriptor keeps its bytes; an Apple event keeps its fields, its target and its
// parameters until it is sent.
struct AEDescStorage {
    std::vector<UInt8> bytes;
    aewire::Event event;
    DescType targetType = typeNull;
    std::vector<UInt8> target;
};

namespace {

// Long enough for any receiver that is alive; an event is never waited on longer.
const int kWriteTimeoutMs = 5000;

std::atomic<UInt32> sReturnIDs{0};

// 1 to 32767, round and round.
AEReturnID newReturnID() {
    // The remainder runs from 0 to 32766, so 1 is added: counter 0 gives 1, 32766 gives 32767 and
    // 32767 gives 1 again.
    return AEReturnID(sReturnIDs.fetch_add(1) % 0x7FFF + 1);
}

void setNull(AEDesc* desc) {
    desc->descriptorType = typeNull;
    desc->dataHandle = nullptr;
}

AEDescStorage* eventStorage(const AppleEvent* event) {
    if (!event || event->descriptorType != typeAppleEvent || !event->dataHandle)
        return nullptr;
    return event->dataHandle;
}

// Where the target listens and which users may own that socket besides root.
OSErr resolveTarget(const AEDescStorage& e, std::string& path, uid_t& owner) {
    if (e.targetType == typeProcessSerialNumber) {
        if (e.target.size() != sizeof(ProcessSerialNumber))
            return errAECorruptData;
        ProcessSerialNumber psn;
        std::memcpy(&psn, e.target.data(), sizeof psn);
        pid_t pid;
        if (!processes::pidOf(&psn, pid))
            return paramErr;
        if (!processes::running(pid) || !processes::userOf(pid, owner))
            return procNotFound;
        path = aewire::processSocketPath(pid);
        return noErr;
    }
    if (e.targetType == typeApplSignature) {
        OSType signature;
        if (e.target.size() != sizeof signature)
            return errAECorruptData;
        std::memcpy(&signature, e.target.data(), sizeof signature);
        // Nothing names the process behind a signature: trust only our own user's.
        owner = ::geteuid();
        path = aewire::signatureSocketPath(signature);
        return noErr;
    }
    return errAEUnknownAddressType;
}

bool allowed(uid_t uid, uid_t owner) {
    return uid == owner || uid == 0;
}

OSErr refuse(const std::string& path, uid_t uid) {
    std::fprintf(stderr, "AESend: %s belongs to user %u, not to the target's: not sent\n",
                 path.c_str(), unsigned(uid));
    return errAEPrivilegeError;
}

// The socket is non-blocking: a receiver that takes nothing times the event out.
OSErr writeFrame(int fd, const std::vector<UInt8>& frame) {
    // On any result but ok, part of the frame may already be out; deliver then closes the socket
    // and the receiver drops the piece as truncated.
    switch (support::writeAll(fd, frame.data(), frame.size(), kWriteTimeoutMs)) {
    case support::IoResult::ok:
        return noErr;
    case support::IoResult::timedOut:
        return errAETimeout;
    default:
        return connectionInvalid;
    }
}

// Sends one frame on a connection of its own. The file's owner is checked before connecting, and
// the peer's user before the first byte is written. noErr means that the socket took the whole
// frame, not that the receiver has handled it.
OSErr deliver(const std::string& path, uid_t owner, const std::vector<UInt8>& frame) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return procNotFound;
    if (!S_ISSOCK(st.st_mode))
        return connectionInvalid;
    if (!allowed(st.st_uid, owner))
        return refuse(path, st.st_uid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return paramErr;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return connectionInvalid;
    OSErr err = noErr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A full backlog: the receiver is not taking events.
        err = errno == EAGAIN ? OSErr(errAETimeout) : OSErr(connectionInvalid);
    } else {
        // The file checked above may have been swapped since: the listener's own
        // credentials settle who answers.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0)
            err = connectionInvalid;
        else if (!allowed(peer.uid, owner))
            err = refuse(path, peer.uid);
        else
            err = writeFrame(fd, frame);
    }
    ::close(fd);
    return err;
}

} // namespace

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
    if (!result)
        return paramErr;
    // Done first, so that later failures leave result null and fit for AEDisposeDesc. What it held
    // before is overwritten, not freed: dispose of a used descriptor beforehand.
    setNull(result);
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    auto* storage = new (std::nothrow) AEDescStorage;
    if (!storage)
        return memFullErr;
    // nothrow covers the storage object alone; assign allocates too and reports failure by an
    // exception, which becomes an error code here.
    try {
        const UInt8* p = static_cast<const UInt8*>(dataPtr);
        storage->bytes.assign(p, p + dataSize);
    } catch (const std::bad_alloc&) {
        delete storage;
        return memFullErr;
    }
    result->descriptorType = typeCode;
    result->dataHandle = storage;
    return noErr;
}

OSErr AEDisposeDesc(AEDesc* theAEDesc) {
    if (!theAEDesc)
        return paramErr;
    delete theAEDesc->dataHandle;
    // With the handle cleared, disposing of the same descriptor twice does no harm; a plain struct
    // copy of it would still hold the freed pointer.
    setNull(theAEDesc);
    return noErr;
}

Size AEGetDescDataSize(const AEDesc* theAEDesc) {
    // An Apple event counts as 0 because its content lies in event and target, not in bytes.
    if (!theAEDesc || !theAEDesc->dataHandle || theAEDesc->descriptorType == typeAppleEvent)
        return 0;
    return Size(theAEDesc->dataHandle->bytes.size());
}

OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize) {
    if (!theAEDesc || maximumSize < 0 || (maximumSize > 0 && !dataPtr))
        return paramErr;
    if (theAEDesc->descriptorType == typeAppleEvent)
        return errAECorruptData;
    if (theAEDesc->dataHandle) {
        const auto& bytes = theAEDesc->dataHandle->bytes;
        // Copies the smaller of the two sizes: 10 stored bytes with a maximumSize of 4 give the
        // first 4, still with noErr. AEGetDescDataSize tells the full length.
        std::memcpy(dataPtr, bytes.data(), std::min(bytes.size(), size_t(maximumSize)));
    }
    return noErr;
}

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result) {
    if (!result)
        return paramErr;
    setNull(result);
    // An Apple event cannot serve as an address: its bytes stay empty, and bytes are what is
    // copied as the target below.
    if (!target || !target->dataHandle || target->descriptorType == typeAppleEvent)
        return paramErr;
    auto* storage = new (std::nothrow) AEDescStorage;
    if (!storage)
        return memFullErr;
    storage->event.eventClass = theAEEventClass;
    storage->event.eventID = theAEEventID;
    storage->event.returnID = returnID == kAutoGenerateReturnID ? newReturnID() : returnID;
    storage->event.transactionID = transactionID;
    storage->event.senderPid = UInt32(::getpid());
    storage->targetType = target->descriptorType;
    // A copy, so the caller may dispose of the address right after this call.
    storage->target = target->dataHandle->bytes;
    result->descriptorType = typeAppleEvent;
    result->dataHandle = storage;
    return noErr;
}

OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                    const void* dataPtr, Size dataSize) {
    AEDescStorage* e = eventStorage(theAppleEvent);
    if (!e)
        return errAENotAppleEvent;
    // Bounds one parameter; several that fit singly may still exceed kMaxFrame together, which
    // AESend finds after encoding.
    if (dataSize < 0 || size_t(dataSize) > aewire::kMaxFrame || (dataSize > 0 && !dataPtr))
        return paramErr;
    const UInt8* p = static_cast<const UInt8*>(dataPtr);
    auto& params = e->event.params;
    // A keyword appears once: putting it again replaces type and data but keeps its place among
    // the parameters.
    auto same = [&](const aewire::Parameter& q) { return q.keyword == theAEKeyword; };
    auto it = std::find_if(params.begin(), params.end(), same);
    if (it == params.end())
        it = params.insert(params.end(), aewire::Parameter{theAEKeyword, typeCode, {}});
    it->type = typeCode;
    it->data.assign(p, p + dataSize);
    return noErr;
}

OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority sendPriority, SInt32 timeOutInTicks, AEIdleUPP, AEFilterUPP) {
    if (reply)
        setNull(reply);
    const AEDescStorage* e = eventStorage(theAppleEvent);
    if (!e)
        return errAENotAppleEvent;
    // kAEWaitReply is also the mask for the reply mode, so flags outside it do not affect the
    // choice here but still travel in event.sendMode.
    switch (sendMode & kAEWaitReply) {
    case kAENoReply:
        break;
    case kAEQueueReply:
    case kAEWaitReply:
        std::fprintf(stderr, "AESend: replies are not implemented; send with kAENoReply\n");
        return unimpErr;
    default:
        return errAEUnknownSendMode;
    }
    std::string path;
    uid_t owner = 0;
    if (OSErr err = resolveTarget(*e, path, owner))
        return err;
    // The send settings go into a copy, so the descriptor stays as built and can be sent again,
    // with the same returnID.
    aewire::Event event = e->event;
    event.sendMode = sendMode;
    event.priority = sendPriority;
    event.timeout = timeOutInTicks;
    std::vector<UInt8> frame = aewire::encode(event);
    // decode refuses frames above the same limit, so this one is stopped before a connection is
    // made.
    if (frame.size() > aewire::kMaxFrame)
        return paramErr;
    return deliver(path, owner, frame);
}
