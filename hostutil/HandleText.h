#pragma once
// Host utility library, carried without a caller (README.md says why).
// Text between host handles and strings. A handle's text is its bytes as they
// are: no terminator is expected or written, and NUL bytes are text like any
// other. Wide text is 16-bit characters in the host's (little-endian) byte
// order, held in std::u16string; std::wstring would be the same on this
// platform but says nothing about the width.
//
// Every function returns 0 on success and errHostInsufficient for an empty
// handle or string, a refused lock, a handle the host did not create (its
// size reads as 0 or less) or a refused creation. They call the handle
// service through handleSlot, which throws if the service cannot be had.
#include <cstdint>
#include <string>

#include "hostutil/HandleService.h"

// A length byte followed by up to 255 characters.
using CountedText = uint8_t[256];

// The string is emptied first, so it is empty after every failure.
int16_t CopyHandleToText(HostHandle handle, std::string& text);
// size / 2 characters; an odd last byte is ignored.
int16_t CopyHandleToWideText(HostHandle handle, std::u16string& text);
// The length byte is set to 0 first, so the buffer holds a valid (empty)
// counted text after every failure. A handle of up to 255 bytes is copied
// whole with its size as the length; a longer one is cut after 255
// characters and the length byte says 255, the most it can say, so that it
// always matches what was copied and nothing is written past the buffer.
int16_t CopyHandleToCountedText(HostHandle handle, CountedText& text);
// The new handle holds the characters without a terminator and is the
// caller's to destroy. The cell is null after every failure.
int16_t CopyTextToNewHandle(const std::string& text, HostHandle& handle);
// Two bytes per character.
int16_t CopyWideTextToNewHandle(const std::u16string& text, HostHandle& handle);
