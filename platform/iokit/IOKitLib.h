// I/O Kit and Mach client calls: find a driver service by class name, open a user-client
// connection to it and call its methods. Services are Unix sockets in a registry folder;
// see README.md for the registry and the wire format.
#pragma once

#include <cstdint>

typedef int kern_return_t;
typedef kern_return_t IOReturn;
typedef unsigned int natural_t;
typedef natural_t mach_port_t;
typedef mach_port_t task_port_t;
typedef mach_port_t io_object_t;
typedef io_object_t io_connect_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_registry_entry_t;
typedef uint32_t IOItemCount;
typedef uint32_t IOByteCount;

typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef const struct __CFDictionary* CFDictionaryRef;

#define MACH_PORT_NULL 0
#define IO_OBJECT_NULL 0

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr kern_return_t KERN_FAILURE = 5;

constexpr mach_port_t kIOMasterPortDefault = MACH_PORT_NULL;

// The I/O Kit's own codes (system 0x38, subsystem 0).
constexpr kern_return_t iokit_common_err(uint32_t code) {
    return kern_return_t(0xe0000000u | code);
}
constexpr kern_return_t kIOReturnSuccess = KERN_SUCCESS;
constexpr kern_return_t kIOReturnError = iokit_common_err(0x2bc);
constexpr kern_return_t kIOReturnNoMemory = iokit_common_err(0x2bd);
constexpr kern_return_t kIOReturnNoResources = iokit_common_err(0x2be);
constexpr kern_return_t kIOReturnIPCError = iokit_common_err(0x2bf);
constexpr kern_return_t kIOReturnNoDevice = iokit_common_err(0x2c0);
constexpr kern_return_t kIOReturnNotPrivileged = iokit_common_err(0x2c1);
constexpr kern_return_t kIOReturnBadArgument = iokit_common_err(0x2c2);
constexpr kern_return_t kIOReturnUnsupported = iokit_common_err(0x2c7);
constexpr kern_return_t kIOReturnNotOpen = iokit_common_err(0x2cd);
constexpr kern_return_t kIOReturnTimeout = iokit_common_err(0x2d6);
constexpr kern_return_t kIOReturnNotReady = iokit_common_err(0x2d8);
constexpr kern_return_t kIOReturnMessageTooLarge = iokit_common_err(0x2e1);
constexpr kern_return_t kIOReturnNotResponding = iokit_common_err(0x2ed);

// The calling task's own port.
mach_port_t mach_task_self();

// The registry's master port. Only MACH_PORT_NULL is accepted as bootstrap port.
kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);

// A matching dictionary for services of exactly this class; nullptr for no name.
CFMutableDictionaryRef IOServiceMatching(const char* name);

// Takes over `matching` (also on failure) and yields the matching services in
// registration order, as found now.
kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing);

// The next object of an iterator, or 0 at its end.
io_object_t IOIteratorNext(io_iterator_t iterator);

kern_return_t IOObjectRelease(io_object_t object);

kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type,
                            io_connect_t* connect);
kern_return_t IOServiceClose(io_connect_t connect);

// After the counts: scalarInputCount int inputs, then scalarOutputCount int* outputs.
kern_return_t IOConnectMethodScalarIScalarO(io_connect_t connect, uint32_t selector,
                                            IOItemCount scalarInputCount,
                                            IOItemCount scalarOutputCount, ...);

// *structureOutputSize is the output capacity on entry and the size delivered on return.
kern_return_t IOConnectMethodStructureIStructureO(io_connect_t connect, uint32_t selector,
                                                  IOItemCount structureInputSize,
                                                  IOByteCount* structureOutputSize,
                                                  void* inputStructure, void* outputStructure);
