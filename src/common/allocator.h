#pragma once

// How the program's memory is handed out.
namespace allocator {

// Pictures are blocks of megabytes, made and freed on several threads. Each
// block of a megabyte or more gets a mapping of its own that goes back to
// the system the moment the picture goes, instead of staying in the heap of
// the thread that freed it, so a run holds no more than the pictures it
// keeps. Called once, before any thread starts.
void keepPicturesApart();

} // namespace allocator
