// Handing out memory: pictures in mappings of their own, large blocks in huge pages.
#pragma once

#include <cstddef>

// How the program's memory is handed out.
namespace allocator {

// Pictures are blocks of megabytes, made and freed on several threads. Each
// block of a megabyte or more gets a mapping of its own that goes back to
// the system the moment the picture goes, instead of staying in the heap of
// the thread that freed it, so a run holds no more than the pictures it
// keeps. Called once, before any thread starts.
void keepPicturesApart();

// A block of many megabytes about to be filled (a list file's bytes, its
// rows): asks for it in huge pages, so that the system clears and maps it
// in a few dozen faults instead of tens of thousands. Nothing happens for a
// smaller block or where the system has no such pages.
void preferHugePages(void* data, std::size_t bytes);

// Hands the heap's free pages back to the system: after many small blocks
// (a results window's figures) have gone, which the heap would otherwise
// keep for later.
void releaseFreeMemory();

} // namespace allocator
