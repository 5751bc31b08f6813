// The message boxes' formatting and cutting; the presenter is a host hook.
#include "engine/message_boxes.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/host_hooks.h"
#include "platform/code_page_text.h"
#include "platform/message_box.h"

namespace {

// Counted in bytes without the terminating zero, so the buffers that hold a text are one byte
// larger.
constexpr size_t kBoxTextMax = 1023;

// Indexed directly by TBoxKind: the rows must stay in the enum's order, and each row's values in
// the field order of TBoxStyle.
const TBoxStyle kBoxStyles[] = {
    {platform::kButtonsRetryCancel, platform::kIconStop, true, true, true},
    {platform::kButtonsOk, platform::kIconStop, true, true, true},
    {platform::kButtonsOk, platform::kIconExclamation, false, true, true},
    {platform::kButtonsOk, platform::kIconNone, false, false, true},
    {platform::kButtonsYesNo, platform::kIconQuestion, false, false, false},
};

// Formats into a stack buffer first; the returned length tells whether a second, full-size pass is
// needed. A null format or a formatting error gives an empty box text.
int ShowFormatted(TBoxKind kind, const char* format, va_list arguments) {
    va_list again;
    // The first vsnprintf uses up `arguments`, so the second pass needs its own copy, taken
    // beforehand.
    va_copy(again, arguments);
    char first[kBoxTextMax + 1];
    const int length = std::vsnprintf(first, sizeof first, format != nullptr ? format : "", arguments);
    std::string text = length < 0 ? std::string() : std::string(first);
    if (length > static_cast<int>(kBoxTextMax)) {
        // Formatted whole, so that the cut sees whether its last byte begins
        // a double-byte character and drops it rather than show it broken.
        text.resize(static_cast<size_t>(length) + 1);
        // A null format cannot reach this call, because it formats as empty text and its length is
        // 0.
        std::vsnprintf(text.data(), text.size(), format, again);
        // The substr leaves out the terminating zero that vsnprintf wrote into the last byte.
        text.resize(platform::CutLength(text.substr(0, static_cast<size_t>(length)), kBoxTextMax));
    }
    va_end(again);
    return GetHostHooks().showBox(kind, text.c_str(), false);
}

int ShowUtf8(TBoxKind kind, const char* utf8Text) {
    std::string text(utf8Text != nullptr ? utf8Text : "");
    if (text.size() > kBoxTextMax) {
        // text[cut] is the first byte dropped. While it is a continuation byte (10xxxxxx), the cut
        // would split a character, so it moves back to the lead byte: with a three-byte character
        // at 1022 to 1024, cut goes from 1023 to 1022 and the character is dropped whole.
        size_t cut = kBoxTextMax;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
        text.resize(cut);
    }
    // The true marks the text as UTF-8; ShowFormatted passes false.
    return GetHostHooks().showBox(kind, text.c_str(), true);
}

}  // namespace

// No range check: `kind` must be one of the enum's values.
const TBoxStyle& BoxStyle(TBoxKind kind) { return kBoxStyles[kind]; }

int ShowErrorRetryBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowFormatted(kBoxKindErrorRetry, format, arguments);
    va_end(arguments);
    return result;
}

int ShowErrorBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowFormatted(kBoxKindError, format, arguments);
    va_end(arguments);
    return result;
}

int ShowWarningBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowFormatted(kBoxKindWarning, format, arguments);
    va_end(arguments);
    return result;
}

int ShowInfoBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowFormatted(kBoxKindInfo, format, arguments);
    va_end(arguments);
    return result;
}

int AskYesNo(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowFormatted(kBoxKindYesNo, format, arguments);
    va_end(arguments);
    // Any result other than kBoxYes counts as no.
    return result == kBoxYes ? 1 : 0;
}

// The text is never used as a format, so a percent sign in it stays as it is.
int ShowErrorRetryBoxUtf8(const char* utf8Text) { return ShowUtf8(kBoxKindErrorRetry, utf8Text); }

int AskYesNoUtf8(const char* utf8Text) { return ShowUtf8(kBoxKindYesNo, utf8Text) == kBoxYes ? 1 : 0; }
