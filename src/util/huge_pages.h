// A hint for large fresh buffers: the first touch of each 4 KiB page costs
// a fault, which adds up to a good part of a second for a whole shop's
// document on some machines; in huge pages it comes 2 MiB at a time.
#ifndef PDV_UTIL_HUGE_PAGES_H_
#define PDV_UTIL_HUGE_PAGES_H_

#include <cstddef>

namespace pdv {

// Asks the kernel to back the whole pages within "size" bytes from "data"
// with huge pages when it can. Only a hint: nothing changes for what is
// stored there, and buffers under a few MiB are left alone.
void prefer_huge_pages(void* data, size_t size);

}  // namespace pdv

#endif  // PDV_UTIL_HUGE_PAGES_H_
