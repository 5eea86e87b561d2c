#pragma once

#include <cstdint>

// The few types and C functions of the FTDI D2XX library that the system calls, in the shape
// of the library's Linux build: 32-bit DWORD and ULONG, a pointer handle.
extern "C" {
using FT_HANDLE = void *;
using FT_STATUS = uint32_t;

// One entry of the device list that FT_GetDeviceInfoList fills.
struct FT_DEVICE_LIST_INFO_NODE
{
    uint32_t Flags;
    uint32_t Type;
    uint32_t ID;
    uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
};

using TFT_OpenEx = FT_STATUS (*)(void *Arg, uint32_t Flags, FT_HANDLE *Handle);
using TFT_Close = FT_STATUS (*)(FT_HANDLE Handle);
using TFT_Read = FT_STATUS (*)(FT_HANDLE Handle, void *Buffer, uint32_t ToRead, uint32_t *Read);
using TFT_Write = FT_STATUS (*)(FT_HANDLE Handle, void *Buffer, uint32_t ToWrite, uint32_t *Written);
using TFT_SetBaudRate = FT_STATUS (*)(FT_HANDLE Handle, uint32_t BaudRate);
using TFT_SetDataCharacteristics = FT_STATUS (*)(FT_HANDLE Handle, uint8_t WordLength, uint8_t StopBits,
                                                 uint8_t Parity);
using TFT_SetFlowControl = FT_STATUS (*)(FT_HANDLE Handle, uint16_t FlowControl, uint8_t Xon, uint8_t Xoff);
using TFT_SetDtr = FT_STATUS (*)(FT_HANDLE Handle);
using TFT_ClrDtr = FT_STATUS (*)(FT_HANDLE Handle);
using TFT_ClrRts = FT_STATUS (*)(FT_HANDLE Handle);
using TFT_Purge = FT_STATUS (*)(FT_HANDLE Handle, uint32_t Mask);
using TFT_SetTimeouts = FT_STATUS (*)(FT_HANDLE Handle, uint32_t ReadTimeout, uint32_t WriteTimeout);
using TFT_GetQueueStatus = FT_STATUS (*)(FT_HANDLE Handle, uint32_t *RxBytes);
using TFT_SetBitMode = FT_STATUS (*)(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode);
using TFT_CreateDeviceInfoList = FT_STATUS (*)(uint32_t *NumDevs);
using TFT_GetDeviceInfoList = FT_STATUS (*)(FT_DEVICE_LIST_INFO_NODE *List, uint32_t *NumDevs);
using TFT_GetDriverVersion = FT_STATUS (*)(FT_HANDLE Handle, uint32_t *Version);
using TFT_GetLibraryVersion = FT_STATUS (*)(uint32_t *Version);
}

// Flag of FT_OpenEx: the argument is a location id.
constexpr uint32_t FT_OPEN_BY_LOCATION = 4;
// FT_Purge: receive and transmit buffers.
constexpr uint32_t FT_PURGE_RX_TX = 3;
