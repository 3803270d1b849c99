// Byte locks owned by an open file description (Linux OFD locks): they hold between
// descriptors of one process as between processes, and go when the description is closed.
// The platform uses them to say "this open holds X" so that other opens can ask.
#pragma once

#include <sys/types.h>

namespace platform {

// Takes a shared lock on the byte at offset; false when the system refuses.
bool holdByte(int fd, off_t offset);

// Takes an exclusive lock on the byte at offset when no other description holds one; a
// shared lock this description holds there is turned exclusive. holdByte turns it back.
bool takeByteAlone(int fd, off_t offset);

// Takes a shared lock on the byte at offset, waiting while another description holds it
// exclusively.
bool waitForByte(int fd, off_t offset);

// Gives up this description's lock on the byte at offset.
bool releaseByte(int fd, off_t offset);

// True when another open file description holds a lock on the byte at offset.
bool byteHeldElsewhere(int fd, off_t offset);

// The same for count bytes from offset on: one call for several bytes that lie together.
bool holdBytes(int fd, off_t offset, off_t count);
bool bytesHeldElsewhere(int fd, off_t offset, off_t count);

}  // namespace platform
