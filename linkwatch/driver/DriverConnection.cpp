/*
 * Reaches the modem driver through IOKit. Opening has two stages: the system opens a connection to
 * a matching service, then the driver itself must accept kMyUserClientOpen on it; a caller gets a
 * connection only when both succeed. The one-argument opener runs this for one class name after
 * another until one works. KwCloseUserClient undoes the stages in reverse.
 */
#include <DriverConnection.h>

#include <cstdio>

const char* IOKIT_CLASS_NAME_LAN1 = "com_brellwick_kelusb";
const char* IOKIT_CLASS_NAME_LAN2 = "com_brellwick_keluusb";
const char* IOKIT_CLASS_NAME_WAN1 = "com_brellwick_kemusb";
const char* IOKIT_CLASS_NAME_WAN2 = "com_brellwick_kemuusb";

kern_return_t KwOpenUserClient(io_connect_t& connect, const char* className) {
    // The master port is a fresh look at the registry each time; the stand-in's port
    // holds no resource, so it is not released.
    mach_port_t masterPort = MACH_PORT_NULL;
    kern_return_t result = IOMasterPort(MACH_PORT_NULL, &masterPort);
    if (result != KERN_SUCCESS) {
        printf("IOMasterPort returned %d\n", result);
        return result;
    }

    CFMutableDictionaryRef classToMatch = IOServiceMatching(className);
    if (classToMatch == nullptr)
        return kNoMatchingDictionary;

    io_iterator_t iterator = IO_OBJECT_NULL;
    // This call consumes the reference to classToMatch even when it fails, so the dictionary must
    // not be released here.
    result = IOServiceGetMatchingServices(masterPort, classToMatch, &iterator);
    if (result != KERN_SUCCESS)
        return result;

    // Only the first service is used, even when it refuses.
    io_service_t service = IOIteratorNext(iterator);
    // The service has a reference of its own, so the iterator can go before the service is
    // checked, which covers both outcomes.
    IOObjectRelease(iterator);
    if (service == IO_OBJECT_NULL)
        return kNoMatchingService;

    result = IOServiceOpen(service, mach_task_self(), 0, &connect);
    // An open connection does not depend on this reference, so it is dropped whether or not the
    // open succeeded.
    IOObjectRelease(service);
    if (result != KERN_SUCCESS) {
        connect = IO_OBJECT_NULL;
        return result;
    }

    result = MyUserClientOpenExample(connect);
    if (result != KERN_SUCCESS) {
        // The driver refused although the system connection is open; without this close the
        // connection would leak, as the caller gets only a null one.
        IOServiceClose(connect);
        connect = IO_OBJECT_NULL;
        return result;
    }
    return KERN_SUCCESS;
}

// Error codes of the first three attempts are dropped. If LAN1 is present but refuses and no WAN2
// service exists, the result is kNoMatchingService.
kern_return_t KwOpenUserClient(io_connect_t& connect) {
    if (KwOpenUserClient(connect, IOKIT_CLASS_NAME_LAN1) == KERN_SUCCESS)
        return KERN_SUCCESS;
    if (KwOpenUserClient(connect, IOKIT_CLASS_NAME_LAN2) == KERN_SUCCESS)
        return KERN_SUCCESS;
    if (KwOpenUserClient(connect, IOKIT_CLASS_NAME_WAN1) == KERN_SUCCESS)
        return KERN_SUCCESS;
    return KwOpenUserClient(connect, IOKIT_CLASS_NAME_WAN2);
}

kern_return_t KwCloseUserClient(io_connect_t connect) {
    kern_return_t result = MyUserClientCloseExample(connect);
    if (result != KERN_SUCCESS) {
        printf("MyUserClientCloseExample returned %d\n\n", result);
        fflush(stdout);
    }
    // Runs even when the driver's own close failed, since the connection has to be given back
    // either way.
    result = IOServiceClose(connect);
    if (result != KERN_SUCCESS)
        printf("IOServiceClose returned %d\n\n", result);
    return 1;
}

kern_return_t MyUserClientOpenExample(io_connect_t connect) {
    kern_return_t result = IOConnectMethodScalarIScalarO(connect, kMyUserClientOpen, 0, 0);
    if (result == KERN_SUCCESS) {
        printf("kMyUserClientOpen was successful.\n\n");
        fflush(stdout);
    }
    return result;
}

kern_return_t MyUserClientCloseExample(io_connect_t connect) {
    kern_return_t result = IOConnectMethodScalarIScalarO(connect, kMyUserClientClose, 0, 0);
    if (result == KERN_SUCCESS) {
        printf("kMyUserClientClose was successful.\n\n");
        fflush(stdout);
    }
    return result;
}
