// Picture lookup and the picture cache: finding the file behind a picture
// name, decoding it into a page, and the cache's memory budget.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct TPage;

inline constexpr int64_t kMinImageCacheBudget = 16777216;
inline constexpr int64_t kMaxImageCacheBudget = 268435456;
// Longest picture name; the resolved name must fit a 260-byte path buffer.
inline constexpr size_t kPictureNameMax = 259;

// Sets the budget in bytes; 0 turns the cache off.
void SetImageCacheBudget(int64_t bytes);
int64_t GetImageCacheBudget();
// Half of the free physical memory, kept between the minimum and maximum.
int64_t ImageCacheBudgetFor(uint64_t freePhysicalMemory);

// The file name without folder and extension.
std::string PictureBaseName(const char* name);
// 1 when the name is an alpha name: its base name ends in "_" (the name
// followed by "." contains "_.").
int IsMaskName(const char* name);
// 0 found, with the resolved name (base name and extension) in `out`; -1
// not found, with the base name in `out`. `out` holds at least 260 bytes.
int FindPictureFile(const char* name, char* out);
// A new page (keep 0) holding the picture of a resolved name, or null when
// no reader gives one.
TPage* LoadPicture(const char* name);
