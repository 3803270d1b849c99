// The printer output stream of a job and the display-list input of a page write.
//
// Every byte the post-processor sends goes through one PRNFILE per job: bytes collect in a
// 4096-byte block, and full blocks (and the rest at a flush) go to the spooler's write call with
// a bounded retry. While block framing is on, each block goes out behind an 8-byte header: its
// length, 32-bit big-endian, and four zero bytes. Command writers reach the stream through
// dorwcwrite, which can also only count bytes (to size a form before it is sent).
//
// Display-list input is read in place from the bytes of the current ZOZEzoWrite (the page
// input), or from a record the reader assembled across two writes (the spill input).
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

struct DRIVERCTX;

// Size of the block buffer.
constexpr int PRNFILE_BLOCK_SIZE = 4096;
// PRNFILE flags: set at open; the error bit makes every later put and flush fail (a failed
// stream also keeps no room: free is 0 until Fresume).
constexpr DWORD PRNFILE_FLAGS_OPEN = 0x0A;
constexpr DWORD PRNFILE_FLAG_ERROR = 0x20;
// Set while the device state is in count-only mode (drv_set_count_only): the writers that build
// commands in the block read it here rather than in the device state.
constexpr DWORD PRNFILE_FLAG_COUNTING = 0x40;
// Length of the block header sent before each block while framing is on.
constexpr DWORD PRNFILE_HEADER_SIZE = 8;
// Retries of a refused write, and the wait after each failed retry.
constexpr int PRNWRITE_RETRIES = 20;
constexpr DWORD PRNWRITE_RETRY_WAIT_MS = 500;

struct PRNFILE {
    BYTE* cursor;  // next free byte of the block
    int32_t free;  // bytes left in the block (PRNFILE_BLOCK_SIZE when empty, 0 once failed)
    BYTE* block;   // PRNFILE_BLOCK_SIZE bytes, zeroed after every write-out
    DWORD flags;
};

// A window onto display-list bytes: the page input or the spill input of DRIVERCTX. The spill
// input is in use while its total is not 0.
struct IDLINPUT {
    const BYTE* start;
    const BYTE* cursor;
    uint64_t total;
    uint64_t left;
};

// The spooler write call: printer handle, data, length, out bytes written.
typedef BOOL (*PRNWRITEPROC)(HANDLE printer, LPVOID data, DWORD length, LPDWORD written);

// Allocates the stream of a job from the instance's heap and stores it in the context; null
// when it cannot (the context's stream pointer is cleared first).
PRNFILE* Fopen(DRIVERCTX* ctx);
// Puts one byte; answers the byte, or -1 when the stream failed or a full block could not be
// written out.
int Fputc(DRIVERCTX* ctx, int value);
// Writes out the bytes held (nothing, not even a header, when none are); 0, or -1 on failure.
int Fflush(DRIVERCTX* ctx);
// Drops the bytes held and clears a write error, so that an aborted job can still end on the
// printer: what a failed write-out left belongs to the output being abandoned. 1, or 0 without
// a stream.
int Fresume(DRIVERCTX* ctx);
// Flushes, frees the block and the stream and clears the context's stream pointer; 0, or -1
// when there was no stream or the flush failed.
int Fclose(DRIVERCTX* ctx);

// Hands bytes to the write procedure, retrying a refused or short write up to 20 times with
// 500 ms between; a retry sends only what the failed call did not. 1, or 0 when every attempt
// failed: the stream's caller then fails, and nothing later reaches the printer.
int drv_prn_write(DRIVERCTX* ctx, const void* data, DWORD length);
// Writes bytes to the stream, or in count-only mode only adds their number to the counter;
// 1, or 0 at the first byte the stream refuses. A length of 0 writes nothing and succeeds.
int dorwcwrite(DRIVERCTX* ctx, const void* data, uint64_t length);
// Turns count-only mode on or off: the device state's flag and its mirror in the stream (also
// taken by a stream opened later). Count-only mode is set only through here.
void drv_set_count_only(DRIVERCTX* ctx, bool on);
// dorwcwrite of the job-end byte 0x04.
int dorwcwriteJobEnd(DRIVERCTX* ctx);
// Commands can also be built in place in the output block: drv_io_room.h.

// Copies size times count bytes of display-list input; answers count, or 0 (nothing read) when
// the input holds fewer bytes.
size_t Fread(DRIVERCTX* ctx, void* destination, size_t size, size_t count);
// The next display-list input byte, or -1 when the input is used up.
int Fgetc(DRIVERCTX* ctx);
