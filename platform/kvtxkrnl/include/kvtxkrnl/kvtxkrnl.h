// The board's kernel driver as its clients see it: the device "\\.\KvtxKrnl", its request codes
// and the register store of the register layer.
//
// Open the device with CreateFile (GENERIC_READ, OPEN_EXISTING) and send the requests with
// DeviceIoControl. Physical addresses and the DMA length are 4-byte values. The MAP requests
// return a user address of the calling process: with an 8-byte out buffer they write the whole
// pointer; with a 4-byte buffer they succeed only when the mapping lies below 4 GiB. The UNMAP
// requests take that address (4 or 8 bytes). A mapping stays valid until it is unmapped, also
// after the handle was closed. WAIT_INTERRUPT completes at the next board interrupt after the
// call; closing the handle on another thread makes a blocked wait fail.
//
// The register window is mapped read-only: registers are read with plain 32-bit loads, and every
// register write goes through KvtxRegisterStore, which returns once the chip has acted on it.
#pragma once

#include <stdint.h>

#define KVTX_DEVICE_NAME "\\\\.\\KvtxKrnl"

// Device type 0x1D, buffered, any access: 0x1D0000 + function x 4.
#define KVTX_IOCTL_GET_BASE_PHYSICAL 0x1D2004u
#define KVTX_IOCTL_GET_RPS_PHYSICAL 0x1D2008u
#define KVTX_IOCTL_MAP_BASE 0x1D200Cu
#define KVTX_IOCTL_MAP_RPS 0x1D2010u
#define KVTX_IOCTL_UNMAP_BASE 0x1D2014u
#define KVTX_IOCTL_UNMAP_RPS 0x1D2018u
#define KVTX_IOCTL_GET_DMA_LENGTH 0x1D201Cu
#define KVTX_IOCTL_WAIT_INTERRUPT 0x1D2030u

// The control word of the common buffer in which the kernel counts board interrupts.
#define KVTX_INTERRUPT_COUNTER_OFFSET 0xC110u

// The store of one 32-bit register: registerWindowUserAddress is what MAP_BASE returned, offset
// the register's byte offset in the window. Returns 1 when the chip has acted on the write. A
// store to an address that is not a mapped register window, or to a board that has gone (its
// daemon ended, or did not answer within its time), does nothing and returns 0; the board stays
// gone for that mapping, and a new open of the device reaches a board that is there.
#ifdef __cplusplus
extern "C"
#endif
    __attribute__((visibility("default"))) int
    KvtxRegisterStore(void* registerWindowUserAddress, uint32_t offset, uint32_t value);

// 1 while the board behind a mapped register window is there, 0 once it has gone (its daemon
// ended or did not answer), without a store.
#ifdef __cplusplus
extern "C"
#endif
    __attribute__((visibility("default"))) int
    KvtxBoardPresent(void* registerWindowUserAddress);
