// The Windows face of the platform: the API names, types, records and constants a Windows
// program sees. System code includes this (and the face headers beside it); everything else
// of the platform is its own business.
#pragma once

#include <windef.h>
#include <winerror.h>
#include <winnt.h>

#include <debugapi.h>
#include <dpapi.h>
#include <fileapi.h>
#include <handleapi.h>
#include <heapapi.h>
#include <libloaderapi.h>
#include <memoryapi.h>
#include <processthreadsapi.h>
#include <psapi.h>
#include <securitybaseapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <synchapi.h>
#include <sysinfoapi.h>
#include <winbase.h>
#include <wingdi.h>
#include <winnls.h>
#include <winreg.h>
#include <winspool.h>
#include <winsvc.h>
#include <winuser.h>
#include <winver.h>
#include <wtsapi32.h>
