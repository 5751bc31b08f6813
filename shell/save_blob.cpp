// The value records and blob of the save and system files, and the deep
// copies of a save point (see save_blob.h).
#include "shell/save_blob.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_reader.h"

namespace {

// Turns script values into fixed-size records plus a blob of strings and arrays, reads them back,
// and makes deep copies in memory. EncodeValues walks the values three times, to clear the
// markers, to measure and to write; the marker in each string or array is what lets a shared one
// be stored once. Reading takes two steps: CheckValueRecords must accept the records before
// DecodeValueRecord rebuilds them, since rebuilding does no bounds checks. Both steps remember the
// offsets they have met in a TOffsetTable, so sharing survives the round trip.
constexpr int32_t kUnwritten = -1;
constexpr uint32_t kStringHeader = 12;  // count, own offset, length
constexpr uint32_t kArrayHeader = 24;   // count, own offset, A, B, C, reserved

void AppendLe32(std::string& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}

// Works by position and not by pointer, as the string may have moved while elements were appended.
void PatchLe32(std::string& out, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>(value >> (8 * k));
}

bool IsStringType(int type) { return type == kTypeString; }
bool IsArrayType(int type) { return type >= kTypeIntArray && type <= kTypeStringArray; }

// --- The three passes over the values ------------------------------------

void ClearMarks(const TScriptValue& value) {
    // Measure takes a marker of -1 as already counted, so no marker may hold that value when
    // measuring starts. The elements of a string array carry markers of their own and are cleared
    // too.
    if (IsStringType(value.type) && value.str != nullptr) value.str->saveMarker = 0;
    if (!IsArrayType(value.type) || value.arr == nullptr) return;
    value.arr->saveMarker = 0;
    if (value.type != kTypeStringArray) return;
    const int64_t count = ArrayElementCount(value.arr);
    const TArrayElement* elements = ArrayElements(value.arr);
    for (int64_t i = 0; i < count; ++i)
        if (elements[i].str != nullptr) elements[i].str->saveMarker = 0;
}

// Counts a string the first time it is met and gives 0 afterwards. The length includes the
// terminator, so "abc" has length 4 and takes 12 + 4 = 16 bytes.
uint64_t MeasureString(TScriptString* s) {
    if (s->saveMarker == kUnwritten) return 0;
    s->saveMarker = kUnwritten;
    return kStringHeader + static_cast<uint64_t>(s->length);
}

uint64_t Measure(const TScriptValue& value) {
    // A string value without a record has no marker to share, so each one costs a header and one
    // zero byte, 13 bytes, just as WriteString stores it.
    if (IsStringType(value.type)) return value.str != nullptr ? MeasureString(value.str) : kStringHeader + 1;
    if (!IsArrayType(value.type) || value.arr == nullptr || value.arr->saveMarker == kUnwritten) return 0;
    value.arr->saveMarker = kUnwritten;
    const int64_t count = ArrayElementCount(value.arr);
    // Holds for both layouts: three integers take 24 + 12 = 36 bytes, whether the reserved word
    // stands before or after the elements.
    uint64_t size = kArrayHeader + 4 * static_cast<uint64_t>(count);
    if (value.type == kTypeStringArray) {
        const TArrayElement* elements = ArrayElements(value.arr);
        for (int64_t i = 0; i < count; ++i)
            if (elements[i].str != nullptr) size += MeasureString(elements[i].str);
    }
    return size;
}

uint32_t WriteString(std::string& blob, TScriptString* s) {
    // A marker other than -1 is the offset of the copy already in the blob. The string must
    // therefore have been through Measure: a marker still at 0 would be taken for a string stored
    // at offset 0.
    if (s != nullptr && s->saveMarker != kUnwritten) return static_cast<uint32_t>(s->saveMarker);
    const uint32_t offset = static_cast<uint32_t>(blob.size());
    // A string value without a record stands for the empty text.
    const int32_t length = s != nullptr ? s->length : 1;
    AppendLe32(blob, static_cast<uint32_t>(s != nullptr ? s->refs : 1));
    AppendLe32(blob, offset);
    AppendLe32(blob, static_cast<uint32_t>(length));
    if (s != nullptr) {
        blob.append(StringText(s), static_cast<size_t>(length));
        s->saveMarker = static_cast<int32_t>(offset);
    } else {
        blob.push_back('\0');
    }
    return offset;
}

uint32_t WriteArray(std::string& blob, TScriptArray* a, int type) {
    if (a->saveMarker != kUnwritten) return static_cast<uint32_t>(a->saveMarker);
    const uint32_t offset = static_cast<uint32_t>(blob.size());
    a->saveMarker = static_cast<int32_t>(offset);
    AppendLe32(blob, static_cast<uint32_t>(a->refs));
    AppendLe32(blob, offset);
    AppendLe32(blob, static_cast<uint32_t>(a->dimA));
    AppendLe32(blob, static_cast<uint32_t>(a->dimB));
    AppendLe32(blob, static_cast<uint32_t>(a->dimC));
    const int64_t count = ArrayElementCount(a);
    TArrayElement* elements = ArrayElements(a);
    // Number arrays put their elements right after the dimensions, at byte 20, and the zero word
    // last. String arrays put the zero word first and their table at byte 24. RebuildArray depends
    // on this difference.
    if (type != kTypeStringArray) {
        for (int64_t i = 0; i < count; ++i) AppendLe32(blob, static_cast<uint32_t>(elements[i].i));
        AppendLe32(blob, 0);
        return offset;
    }
    AppendLe32(blob, 0);
    const size_t table = blob.size();
    // The table is laid out whole before the first string, because WriteString appends to the same
    // blob. For a new array at offset 0 with two separate strings "a" and "b", the table fills
    // bytes 24 to 31 and the strings start at 32 and 46.
    blob.append(static_cast<size_t>(count) * 4, '\0');
    // Elements not written before follow the array, in element order.
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t element = elements[i].str == nullptr ? 0xFFFFFFFFu : WriteString(blob, elements[i].str);
        PatchLe32(blob, table + static_cast<size_t>(i) * 4, element);
    }
    return offset;
}

// Each record is four words. Numbers store scope and value in the last two; the other types store
// a blob offset and a zero.
void WriteRecord(std::string& records, std::string& blob, const TScriptValue& value) {
    AppendLe32(records, value.hash);
    AppendLe32(records, static_cast<uint32_t>(value.type));
    if (value.type == kTypeInt || value.type == kTypeFloat) {
        AppendLe32(records, static_cast<uint32_t>(value.scope));
        AppendLe32(records, static_cast<uint32_t>(value.i));
        return;
    }
    uint32_t offset = 0;
    if (IsStringType(value.type)) offset = WriteString(blob, value.str);
    else if (IsArrayType(value.type) && value.arr != nullptr) offset = WriteArray(blob, value.arr, value.type);
    AppendLe32(records, offset);
    AppendLe32(records, 0);
}

// --- Offsets met while reading -------------------------------------------

size_t SlotOf(const TOffsetTable& table, uint32_t offset) {
    // The mask works because the table size is a power of two, 64 doubled as needed. The table
    // must not be empty and must have a free slot, or the probe below would not end. Keys hold
    // offset + 1, which leaves 0 to mean a free slot.
    const size_t mask = table.keys.size() - 1;
    // Offsets of neighbouring records differ in their low bits only: mix
    // every bit into the slot.
    uint32_t mixed = offset;
    mixed ^= mixed >> 16;
    mixed *= 0x7FEB352Du;
    mixed ^= mixed >> 15;
    mixed *= 0x846CA68Bu;
    mixed ^= mixed >> 16;
    size_t slot = mixed & mask;
    while (table.keys[slot] != 0 && table.keys[slot] != offset + 1) slot = (slot + 1) & mask;
    return slot;
}

void GrowOffsets(TOffsetTable& table) {
    TOffsetTable grown;
    grown.keys.assign(table.keys.empty() ? 64 : table.keys.size() * 2, 0);
    grown.words.assign(grown.keys.size(), 0);
    // The slot depends on the table size, so each key is placed anew instead of being copied to
    // its old index.
    for (size_t k = 0; k < table.keys.size(); ++k) {
        if (table.keys[k] == 0) continue;
        const size_t slot = SlotOf(grown, table.keys[k] - 1);
        grown.keys[slot] = table.keys[k];
        grown.words[slot] = table.words[k];
    }
    grown.used = table.used;
    table = std::move(grown);
}

// --- Checking what a file holds -------------------------------------------

int32_t WordAt(const TBlobCheck& check, uint32_t at) { return static_cast<int32_t>(LoadLe32(check.blob + at)); }

bool CheckString(TBlobCheck& check, uint32_t offset) {
    // An offset keeps the kind it was first accepted as; a later use of it as another type is
    // refused.
    if (const uintptr_t* known = FindOffset(check.kinds, offset)) return *known == kTypeString;
    // The offset is compared first, so the subtractions here and below cannot wrap. In a blob of
    // 40 bytes a string at 24 has 40 - 24 - 12 = 4 bytes left for its text.
    if (offset > check.size || check.size - offset < kStringHeader) return false;
    const int32_t length = WordAt(check, offset + 8);
    if (length < 1 || static_cast<uint64_t>(length) > check.size - offset - kStringHeader) return false;
    AddOffset(check.kinds, offset, kTypeString);
    return true;
}

bool CheckArray(TBlobCheck& check, uint32_t offset, int type) {
    if (const uintptr_t* known = FindOffset(check.kinds, offset)) return *known == static_cast<uintptr_t>(type);
    if (offset > check.size || check.size - offset < kArrayHeader) return false;
    const int32_t a = WordAt(check, offset + 8), b = WordAt(check, offset + 12), c = WordAt(check, offset + 16);
    if (a < 0 || b < 0 || c < 0) return false;
    // Each product is held to the room left before the next is taken, so
    // three large dimensions cannot wrap around to a small count.
    const uint64_t room = (check.size - offset - kArrayHeader) / 4;
    uint64_t count = static_cast<uint64_t>(a);
    for (const int32_t dimension : {b, c}) {
        if (count > room) return false;
        count *= static_cast<uint64_t>(dimension);
    }
    if (count > room) return false;
    // Entered before the elements are checked, so an element that points back at its own array is
    // found with an array's type and refused as a string.
    AddOffset(check.kinds, offset, static_cast<uintptr_t>(type));
    if (type != kTypeStringArray) return true;
    for (uint64_t i = 0; i < count; ++i) {
        const int32_t element = WordAt(check, offset + kArrayHeader + static_cast<uint32_t>(i) * 4);
        if (element == -1) continue;
        if (element < 0 || !CheckString(check, static_cast<uint32_t>(element))) return false;
    }
    return true;
}

// --- Rebuilding ------------------------------------------------------------

TScriptString* RebuildString(TBlobReader& reader, uint32_t offset) {
    if (const uintptr_t* known = FindOffset(reader.rebuilt, offset)) {
        auto* s = reinterpret_cast<TScriptString*>(*known);
        RetainString(s);
        return s;
    }
    const uint32_t length = LoadLe32(reader.blob + offset + 8);
    const char* text = reinterpret_cast<const char*>(reader.blob + offset + kStringHeader);
    // The stored length covers the terminator while NewScriptString takes the length without it:
    // "abc" is stored with 4 and passed on as 3. An earlier zero byte ends the text there.
    TScriptString* s = NewScriptString(text, strnlen(text, length));
    AddOffset(reader.rebuilt, offset, reinterpret_cast<uintptr_t>(s));
    return s;
}

TScriptArray* RebuildArray(TBlobReader& reader, uint32_t offset, int type) {
    if (const uintptr_t* known = FindOffset(reader.rebuilt, offset)) {
        auto* a = reinterpret_cast<TScriptArray*>(*known);
        RetainArray(a);
        return a;
    }
    const int32_t a = static_cast<int32_t>(LoadLe32(reader.blob + offset + 8));
    const int32_t b = static_cast<int32_t>(LoadLe32(reader.blob + offset + 12));
    const int32_t c = static_cast<int32_t>(LoadLe32(reader.blob + offset + 16));
    const int elementType = type == kTypeIntArray ? kTypeInt : type == kTypeFloatArray ? kTypeFloat : kTypeString;
    // The allocation gets at least 1 in each dimension, and the stored values are put back below.
    // A stored 0 x 5 x 1 is allocated as 1 x 5 x 1 and then counts no elements.
    TScriptArray* array = NewScriptArray(elementType, std::max(a, 1), std::max(b, 1), std::max(c, 1));
    // An array with a zero dimension holds no element, as it was stored.
    array->dimA = a;
    array->dimB = b;
    array->dimC = c;
    AddOffset(reader.rebuilt, offset, reinterpret_cast<uintptr_t>(array));
    const int64_t count = ArrayElementCount(array);
    TArrayElement* elements = ArrayElements(array);
    const uint8_t* stored = reader.blob + offset + (type == kTypeStringArray ? kArrayHeader : kArrayHeader - 4);
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t word = LoadLe32(stored + i * 4);
        if (type != kTypeStringArray) {
            elements[i].i = static_cast<int32_t>(word);
        } else {
            // An element stored without a string comes back as an empty string, not as null.
            elements[i].str = word == 0xFFFFFFFFu ? NewScriptStringZ("") : RebuildString(reader, word);
        }
    }
    return array;
}

}  // namespace

// The pointer leads into the table's own storage, so it must not be kept across an AddOffset,
// which may replace that storage.
uintptr_t* FindOffset(TOffsetTable& table, uint32_t offset) {
    if (table.keys.empty()) return nullptr;
    const size_t slot = SlotOf(table, offset);
    return table.keys[slot] != 0 ? &table.words[slot] : nullptr;
}

void AddOffset(TOffsetTable& table, uint32_t offset, uintptr_t word) {
    // Kept at most half full, so a probe ends soon.
    if (2 * (table.used + 1) > table.keys.size()) GrowOffsets(table);
    const size_t slot = SlotOf(table, offset);
    // Adding a known offset again replaces its word and leaves the count alone. The first growth
    // after 64 slots comes with the 33rd offset, as 2 * 33 is more than 64.
    if (table.keys[slot] == 0) ++table.used;
    table.keys[slot] = offset + 1;
    table.words[slot] = word;
}

void CopyValueDeep(TDeepCopier& copier, TScriptValue* copy, const TScriptValue* live) {
    *copy = *live;
    if (IsStringType(live->type)) {
        // A plain string value shares the live record and only adds a reference, so a change made
        // inside that record would show in the copy as well.
        RetainString(live->str);
        return;
    }
    if (!IsArrayType(live->type) || live->arr == nullptr) return;
    // Two values that hold the same array must share one copy too, which works only while the same
    // copier is used for all of them.
    if (auto known = copier.copies.find(live->arr); known != copier.copies.end()) {
        RetainArray(known->second);
        copy->arr = known->second;
        return;
    }
    const TScriptArray* source = live->arr;
    TScriptArray* array =
        NewScriptArray(source->elementType, std::max(source->dimA, 1), std::max(source->dimB, 1), std::max(source->dimC, 1));
    array->dimA = source->dimA;
    array->dimB = source->dimB;
    array->dimC = source->dimC;
    const int64_t count = ArrayElementCount(source);
    const TArrayElement* from = ArrayElements(source);
    TArrayElement* to = ArrayElements(array);
    for (int64_t i = 0; i < count; ++i) {
        if (live->type != kTypeStringArray) {
            to[i] = from[i];
        } else if (from[i].str != nullptr) {
            // Each element gets a string of its own, even when two elements shared one. The length
            // passed on leaves out the terminator.
            to[i].str = NewScriptString(StringText(from[i].str), static_cast<size_t>(std::max(from[i].str->length - 1, 0)));
        }
    }
    copier.copies[source] = array;
    copy->arr = array;
}

// Each pass runs over all spans before the next begins, because values in different spans may
// share a string or array. Clearing span by span between measurements would count such a shared
// one twice. The markers are written into the live values themselves.
void EncodeValues(const TValueSpan* spans, int spanCount, std::string* records, std::string* blob) {
    records->clear();
    blob->clear();
    uint64_t blobSize = 0;
    size_t recordCount = 0;
    for (int k = 0; k < spanCount; ++k)
        for (int i = 0; i < spans[k].count; ++i) ClearMarks(spans[k].values[i]);
    for (int k = 0; k < spanCount; ++k) {
        recordCount += static_cast<size_t>(spans[k].count);
        for (int i = 0; i < spans[k].count; ++i) blobSize += Measure(spans[k].values[i]);
    }
    records->reserve(recordCount * kValueRecordSize);
    blob->reserve(static_cast<size_t>(blobSize));
    for (int k = 0; k < spanCount; ++k)
        for (int i = 0; i < spans[k].count; ++i) WriteRecord(*records, *blob, spans[k].values[i]);
}

bool CheckValueRecords(TBlobCheck& check, const uint8_t* records, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* record = records + static_cast<size_t>(i) * kValueRecordSize;
        // Compared as the full 32-bit word, so a type that would look valid only after
        // DecodeValueRecord narrows it to 16 bits is refused here.
        const int32_t type = static_cast<int32_t>(LoadLe32(record + 4));
        const uint32_t offset = LoadLe32(record + 8);
        if (type == kTypeInt || type == kTypeFloat) continue;
        if (type == kTypeString) {
            if (!CheckString(check, offset)) return false;
        } else if (IsArrayType(type)) {
            if (!CheckArray(check, offset, type)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The scope comes from the caller; the one stored with a number is not read. Records that share
// strings or arrays must be decoded with the same reader, or each gets a separate object.
void DecodeValueRecord(TBlobReader& reader, const uint8_t* record, int scope, TScriptValue* value) {
    *value = TScriptValue{};
    value->hash = LoadLe32(record);
    value->type = static_cast<int16_t>(LoadLe32(record + 4));
    value->scope = static_cast<int16_t>(scope);
    const uint32_t third = LoadLe32(record + 8);
    if (value->type == kTypeInt || value->type == kTypeFloat) {
        value->i = static_cast<int32_t>(LoadLe32(record + 12));
    } else if (value->type == kTypeString) {
        value->str = RebuildString(reader, third);
    } else {
        value->arr = RebuildArray(reader, third, value->type);
    }
}
