#pragma once

#include <cstdint>

// The calls of the IDS camera library that the system makes, with the vendor's C signatures
// (Linux types: HIDS and DWORD are 32 bits wide, HWND a pointer).
namespace ueye {
using HIDS = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using HWND = void *;

constexpr INT IS_SUCCESS = 0;
constexpr INT IS_DONT_WAIT = 0;
constexpr INT IS_CM_MONO8 = 6;
constexpr INT IS_SET_EVENT_FRAME = 2;
constexpr HIDS IS_USE_DEVICE_ID = 0x8000;
constexpr UINT IS_AOI_IMAGE_GET_AOI = 0x0002;
constexpr UINT IS_PARAMETERSET_CMD_LOAD_FILE = 2;
constexpr UINT IS_PARAMETERSET_CMD_SAVE_FILE = 4;
constexpr int kMaxListedCameras = 10;

struct UEYE_CAMERA_INFO
{
    uint32_t dwCameraID;
    uint32_t dwDeviceID;
    uint32_t dwSensorID;
    uint32_t dwInUse;
    char SerNo[16];
    char Model[16];
    uint32_t dwStatus;
    uint32_t dwReserved[15];
};
static_assert(sizeof(UEYE_CAMERA_INFO) == 112);

// The list record with room for the cameras the system looks at.
struct UEYE_CAMERA_LIST
{
    uint32_t dwCount;
    UEYE_CAMERA_INFO uci[kMaxListedCameras];
};

struct IS_RECT
{
    INT s32X, s32Y, s32Width, s32Height;
};

using is_GetNumberOfCameras_t = INT (*)(INT *pnNumCams);
using is_GetCameraList_t = INT (*)(UEYE_CAMERA_LIST *pucl);
using is_InitCamera_t = INT (*)(HIDS *phCam, HWND hWnd);
using is_ExitCamera_t = INT (*)(HIDS hCam);
using is_SetCameraID_t = INT (*)(HIDS hCam, INT nID);
using is_CaptureVideo_t = INT (*)(HIDS hCam, INT Wait);
using is_SetColorMode_t = INT (*)(HIDS hCam, INT Mode);
using is_AllocImageMem_t = INT (*)(HIDS hCam, INT width, INT height, INT bitspixel, char **ppcImgMem, INT *pid);
using is_SetImageMem_t = INT (*)(HIDS hCam, char *pcMem, INT id);
using is_FreeImageMem_t = INT (*)(HIDS hCam, char *pcMem, INT id);
using is_EnableEvent_t = INT (*)(HIDS hCam, INT which);
using is_DisableEvent_t = INT (*)(HIDS hCam, INT which);
using is_WaitEvent_t = INT (*)(HIDS hCam, INT which, INT nTimeout);
using is_AOI_t = INT (*)(HIDS hCam, UINT nCommand, void *pParam, UINT SizeOfParam);
using is_ParameterSet_t = INT (*)(HIDS hCam, UINT nCommand, void *pParam, UINT cbSizeOfParam);
} // namespace ueye
