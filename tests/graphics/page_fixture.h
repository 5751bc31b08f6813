// Test helper for pages and the built-ins that draw on them: a script
// thread to call built-ins on, every error box answered with Retry, small
// pages with known pixels, and reference colours.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/blit_builtins.h"
#include "graphics/page_builtins.h"
#include "graphics/pages.h"
#include "graphics/row_kernels.h"
#include "platform/headless/headless_control.h"
#include "engine/message_boxes.h"

// An argument of a built-in call: an int, or an int array given by value.
struct TArg {
    TArg(int32_t v) : isArray(false), value(v) {}
    TArg(std::vector<int32_t> v) : isArray(true), value(0), elements(std::move(v)) {}
    bool isArray;
    int32_t value;
    std::vector<int32_t> elements;
};

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetReleaseMode(0);
        platform::HeadlessClearShownBoxes();
        platform::HeadlessClearBoxAnswers();
        for (int k = 0; k < 2000; ++k) platform::HeadlessPushBoxAnswer(kBoxRetry);
        RegisterPageBuiltins();
        RegisterBlitBuiltins();
        SetRowKernelPath(kRowPathAuto);
        SwitchThread(NewThread(0));
        pagesBefore_ = CountPages();
    }
    void TearDown() override {
        FreeAllThreads();
        // By id: a test may already have freed a page it made.
        for (uint32_t id : made_) FreePage(FindPage(id), 1);
        // Every page a test makes, it frees: a leak of pages shows here.
        EXPECT_EQ(CountPages(), pagesBefore_);
        platform::HeadlessClearBoxAnswers();
        SetRowKernelPath(kRowPathAuto);
        SetReleaseMode(-1);
    }

    // Only for pages not yet freed (it reads the record).
    static bool IsLive(const TPage* page) { return page != nullptr && FindPage(page->id) == page; }

    // Calls a built-in with the arguments in order (the first ends on top)
    // and returns its int result; exactly one result must be left.
    static int Call(const char* name, std::initializer_list<TArg> args) { return CallList(name, args); }
    // The same with the arguments in a list (tables of cases).
    static int CallList(const char* name, const std::vector<TArg>& list) {
        const int depth = StackDepth();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->isArray) {
                TScriptValue value{};
                value.type = kTypeIntArray;
                value.arr = NewScriptArray(kTypeInt, 1, 1, static_cast<int>(it->elements.size()));
                for (size_t i = 0; i < it->elements.size(); ++i) ArrayElements(value.arr)[i].i = it->elements[i];
                PushValue(&value);
            } else {
                PushInt(it->value);
            }
        }
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(list.size()), 0, &retry);
        EXPECT_FALSE(retry) << name;
        EXPECT_EQ(StackDepth(), depth + 1) << name;
        EXPECT_EQ(TopValue()->type, kTypeInt) << name;
        const int result = TopValue()->i;
        PopValue();
        return result;
    }

    // The error boxes shown since the last call, then forgotten.
    static std::vector<std::string> TakeBoxes() {
        std::vector<std::string> boxes = platform::HeadlessShownBoxes();
        platform::HeadlessClearShownBoxes();
        return boxes;
    }
    // Whether exactly one box was shown and it ends with `message` (UTF-8);
    // the script position may stand in front.
    static ::testing::AssertionResult ShowedOnly(const std::string& message) {
        std::vector<std::string> boxes = TakeBoxes();
        if (boxes.size() != 1) return ::testing::AssertionFailure() << boxes.size() << " boxes for " << message;
        const std::string& text = boxes[0];
        if (text.size() < message.size() || text.compare(text.size() - message.size(), message.size(), message) != 0)
            return ::testing::AssertionFailure() << "box \"" << text << "\" is not \"" << message << "\"";
        return ::testing::AssertionSuccess();
    }

    static int32_t Handle(const TPage* page) { return static_cast<int32_t>(PageHandle(page)); }

    // A page freed at the end of the test.
    TPage* Track(TPage* page) {
        if (page != nullptr) made_.push_back(page->id);
        return page;
    }
    // The page of a handle a built-in gave, freed at the end of the test.
    TPage* TrackHandle(int32_t handle) { return Track(FindPage(static_cast<uint32_t>(handle))); }
    TPage* Page24(int w, int h) { return Track(NewPage(w, h, 0)); }
    TPage* Page8(int w, int h) { return Track(NewPage8(w, h, 0)); }
    // A page of random pixels (and, for 8-bit pages, a random palette).
    TPage* RandomPage(int w, int h, bool eightBit) {
        TPage* page = eightBit ? Page8(w, h) : Page24(w, h);
        Randomise(page);
        return page;
    }
    void Randomise(TPage* page) {
        for (int64_t i = 0; i < static_cast<int64_t>(page->stride) * page->height; ++i) page->bits[i] = Byte();
        if (page->is8Bit) {
            for (int i = 0; i < 1024; ++i) page->palette[i] = (i % 4 == 3) ? 0 : Byte();
        }
    }
    uint8_t Byte() { return static_cast<uint8_t>(random_() & 0xFF); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Copies of every pixel byte of a page, row by row (padding left out).
    static std::vector<uint8_t> Pixels(const TPage* page) {
        std::vector<uint8_t> bytes;
        const int rowBytes = page->width * (page->is8Bit ? 1 : 3);
        for (int y = 0; y < page->height; ++y) {
            const uint8_t* row = page->bits + static_cast<ptrdiff_t>(y) * page->stride;
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        return bytes;
    }
    static uint8_t* At(const TPage* page, int x, int y) { return PagePixel(page, x, y); }

    std::mt19937 random_{12345};
    std::vector<uint32_t> made_;
    int pagesBefore_ = 0;
};
