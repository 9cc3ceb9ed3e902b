/* Windows types for the published headers. On Windows they come from
   <windows.h>; native builds of the platform-free code get equivalents of the
   same sizes, with WINAPI empty. */
#ifndef TARN_INCLUDE_TARN_WINTYPES_H
#define TARN_INCLUDE_TARN_WINTYPES_H

#ifdef _WIN32
#include <windows.h>
#else
#include <stdint.h>
#ifndef WINAPI
#define WINAPI
#endif
typedef void *HWND;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef int BOOL;
#endif

#endif
