#pragma once
// Host utility library, carried without a caller (README.md says why).
// The shapes in which this module reads and writes host properties. Each
// accessor of PropertyAccessors.h is one of these applied to its key; the
// rules of a shape (which index, which cells are written and when, which
// handles are destroyed) live here once.
//
// All properties are under hostVendorSignature. Index 0 unless a shape takes
// one. A code other than 0 from the property service is returned as it is;
// errHostInsufficient marks the library's own failures. Out values are
// written only where a shape says so. Nothing here throws of its own; the
// service slots under it throw when a service cannot be had.
#include <cstdint>
#include <string>

#include "hostutil/HandleService.h"
#include "hostutil/HandleText.h"

// The caller's cell is handed to the host as the plain-value cell: the host
// writes it (or not) as it sees fit.
int16_t ReadPlainInto(uint32_t key, int32_t& value);
// Read into a local starting at 0, copied to the caller only on success.
int16_t ReadPlainCopied(uint32_t key, int32_t& value);
// On success: 1 if the value is non-zero, else 0.
int16_t ReadFlag(uint32_t key, uint8_t& flag);
// On success: bits 0, 1 and 2 of the value, each as 0 or 1.
int16_t ReadThreeFlags(uint32_t key, uint8_t& bit0, uint8_t& bit1, uint8_t& bit2);
// On success: bits 16 to 31, 8 to 15 and 0 to 7 of the value.
int16_t ReadVersion(uint32_t key, int32_t& major, int32_t& minor, int32_t& fix);
// Two 16.16 values under two keys. The second key is read only when the
// first succeeded; each double is written only when its own read succeeded.
// Returns the last read's code.
int16_t ReadFixedPair(uint32_t firstKey, uint32_t secondKey, double& first, double& second);
// The second key is written only when the first write succeeded. Returns
// the last write's code.
int16_t WriteFixedPair(uint32_t firstKey, uint32_t secondKey, double first, double second);

// A handle value converted to text. Only when the read succeeds with a
// handle is the text touched: the handle is copied, destroyed, and the
// copy's code returned. Otherwise the read's code is returned.
int16_t ReadText(uint32_t key, int32_t index, std::string& text);
int16_t ReadWideText(uint32_t key, int32_t index, std::u16string& text);
int16_t ReadCountedText(uint32_t key, CountedText& text);

// The caller's cell is handed to the host as the handle cell; what arrives
// there is the caller's to destroy.
int16_t ReadHandle(uint32_t key, int32_t index, HostHandle& handle);
// A handle value whose first 8 bytes are two 32-bit words. A failed read or
// no handle gives errHostInsufficient. The handle is destroyed after the
// copy, and also when it cannot be locked or is shorter than 8 bytes
// (errHostInsufficient, nothing copied).
int16_t ReadTwoWordRecord(uint32_t key, int32_t index, uint32_t (&words)[2]);
// A handle value whose first 6 bytes are three 16-bit words. A failed read
// returns its code; no handle returns 0 with nothing copied. The handle is
// destroyed after the copy, and also when it cannot be locked or is shorter
// than 6 bytes (errHostInsufficient, nothing copied).
int16_t ReadThreeHalfwordRecord(uint32_t key, int16_t (&words)[3]);

// The value as the plain value, no handle.
int16_t WritePlain(uint32_t key, int32_t value);
// Plain value 0 and the caller's handle, which the caller keeps.
int16_t WriteHandle(uint32_t key, HostHandle handle);
// The text in a new handle, written and then destroyed; errHostInsufficient
// when no handle can be made (an empty text among others), with no write.
int16_t WriteText(uint32_t key, const std::string& text);
