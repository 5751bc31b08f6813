// The demo's pictures and sounds (see demo_art.h). Shapes are tested per
// pixel centre, so the backgrounds have hard edges a test can probe; the
// character alone is sampled 4 x 4 per pixel for soft edges in its alpha.
#include "tools/demo_art.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds a colour without alpha: the shape functions below decide only the colour, and Put takes
// the alpha separately.
struct TRgb {
    uint8_t r, g, b;
};

// Every byte starts at zero, so a pixel nobody writes stays transparent black. DrawDemoCharacter
// relies on that when it skips uncovered pixels.
TDemoImage NewImage(int width, int height) {
    TDemoImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return image;
}

// Nothing checks x and y here, so they must lie inside the image. In a picture 640 wide, pixel (2,
// 1) starts at byte (640 + 2) * 4 = 2568.
void Put(TDemoImage* image, int x, int y, TRgb c, int alpha = 255) {
    uint8_t* p = &image->rgba[(static_cast<size_t>(y) * image->width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = static_cast<uint8_t>(alpha);
}

// A point exactly on the outline counts as outside. Both radii must be non-zero because they
// divide.
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy < 1.0;
}

// The left and top edges belong to the rectangle and the right and bottom ones do not, so two that
// share an edge never both claim a point.
bool InRect(double x, double y, double left, double top, double right, double bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

TRgb ParkPixel(double x, double y) {
    // Trees, then the path, the near ground and the far hills, in front of
    // the clouds, the sun and the sky.
    if (InRect(x, y, 88, 236, 104, 334)) return {110, 76, 48};
    if (InEllipse(x, y, 96, 212, 46, 46) || InEllipse(x, y, 68, 238, 30, 30) || InEllipse(x, y, 124, 238, 30, 30))
        return {56, 128, 66};
    // The path widens by 0.8 on either side per row: 18 at y = 330, 98 at y = 430. It starts below
    // the ground's lowest edge position of 328, so it never sticks out over the hills.
    if (y > 330 && std::fabs(x - 250) < 18 + (y - 330) * 0.8) return {214, 192, 150};
    if (y > 318 + 10 * std::sin(x / 57.0 + 1.3)) return {86, 156, 78};
    // The two waves add up to at most 38, which keeps the skyline between 212 and 288, clear of
    // the clouds and the sun above it.
    if (y > 250 + 28 * std::sin(x / 80.0) + 10 * std::sin(x / 23.0)) return {118, 176, 110};
    if (InEllipse(x, y, 140, 92, 56, 18) || InEllipse(x, y, 182, 80, 40, 20) || InEllipse(x, y, 330, 132, 44, 14) ||
        InEllipse(x, y, 362, 124, 30, 14))
        return {248, 248, 252};
    if (InEllipse(x, y, 540, 80, 36, 36)) return {255, 244, 200};
    // Integer steps from the top colour. Row 240 gives 155, 200, 242, and even row 479 stays below
    // 256, so the casts cannot wrap.
    const int row = static_cast<int>(y);
    return {static_cast<uint8_t>(110 + row * 90 / 480), static_cast<uint8_t>(170 + row * 60 / 480),
            static_cast<uint8_t>(235 + row * 15 / 480)};
}

TRgb EveningPixel(double x, double y) {
    if (y > 360 && std::fabs(x - 320) < 10 + (y - 360) * 1.1) return {120, 90, 110};
    if (y > 300 + 20 * std::sin(x / 70.0)) return {60, 40, 80};
    // Tested after the ground, so only the top of the disc shows: at x = 320 it begins at 260 and
    // the ground takes over at about 280.
    if (InEllipse(x, y, 320, 320, 60, 60)) return {255, 210, 130};
    // The fade runs over 320 rows and ends at 250, 150, 90; every point below y = 320 has already
    // returned as ground or path.
    const int row = std::min(static_cast<int>(y), 320);
    return {static_cast<uint8_t>(70 + row * 180 / 320), static_cast<uint8_t>(50 + row * 100 / 320),
            static_cast<uint8_t>(120 - row * 30 / 320)};
}

TRgb CafePixel(double x, double y) {
    if (InRect(x, y, 200, 318, 236, 350)) return {250, 250, 250};
    if (InEllipse(x, y, 220, 360, 120, 24)) return {180, 120, 80};
    if (InRect(x, y, 210, 360, 230, 440)) return {120, 80, 50};
    if (y >= 380) return {150, 100, 70};
    // The pane must be tested before the rectangle behind it, which is 8 pixels larger on each
    // side and shows only as its frame.
    if (InRect(x, y, 388, 68, 592, 232)) return {170, 210, 240};
    if (InRect(x, y, 380, 60, 600, 240)) return {120, 80, 50};
    // Darker stripes cover the first 4 of every 40 columns: 0 to 3, 40 to 43 and so on.
    if (static_cast<int>(x) % 40 < 4) return {215, 180, 140};
    return {230, 200, 160};
}

// The character's shapes, front first; false where none is.
bool CharacterSample(double x, double y, TRgb* c) {
    const TRgb hair{92, 58, 40}, skin{250, 222, 196}, dress{226, 104, 140};
    // Stores the colour and returns true, so each shape is one line and the first hit wins. When
    // no shape matches, *c is left unwritten.
    const auto take = [c](TRgb colour) {
        *c = colour;
        return true;
    };
    if (InEllipse(x, y, 140, 46, 14, 10)) return take({240, 70, 90});  // ribbon
    if (InEllipse(x, y, 83, 100, 5, 8) || InEllipse(x, y, 117, 100, 5, 8)) return take({60, 40, 40});  // eyes
    if (InEllipse(x, y, 100, 124, 7, 3)) return take({200, 90, 100});  // mouth
    if (InEllipse(x, y, 76, 116, 7, 4) || InEllipse(x, y, 124, 116, 7, 4)) return take({245, 170, 170});
    // The ellipse reaches down to y = 90; the cut at 72 keeps it off most of the face, which is
    // tested after it.
    if (y < 72 && InEllipse(x, y, 100, 62, 50, 28)) return take(hair);  // fringe
    if (InEllipse(x, y, 100, 96, 44, 50)) return take(skin);             // face
    if (InRect(x, y, 90, 130, 110, 160)) return take(skin);              // neck
    // The half width grows from 34 at y = 150 to about 93 at the bottom row, which still fits the
    // 200 pixel picture centred on x = 100.
    if (y >= 150 && std::fabs(x - 100) <= 34 + (y - 150) * 0.28)
        return take(y >= 330 && y < 340 ? TRgb{250, 240, 245} : dress);  // the dress and its hem
    if (y < 180 && InEllipse(x, y, 100, 92, 64, 76)) return take(hair);  // hair behind
    return false;
}

// Put's default alpha makes the result opaque. Truncating the centre coordinates in a pixel
// function gives back the whole row or column, as the gradients and stripes need.
TDemoImage DrawBackground(TRgb (*pixel)(double, double)) {
    TDemoImage image = NewImage(640, 480);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) Put(&image, x, y, pixel(x + 0.5, y + 0.5));
    return image;
}

// Sounds ---------------------------------------------------------------

int16_t Clamp16(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// A tone added into a buffer of `channels`, with soft 10 ms edges so notes
// do not click, at `left` and `right` amplitudes.
void AddTone(std::vector<double>* mix, int channels, double hz, double startS, double lengthS, double left,
             double right, double decayPerS = 0.0) {
    // Only the end of the buffer is checked, so startS must not be negative. A tone that runs past
    // the end is cut off there.
    const int begin = static_cast<int>(startS * kDemoSoundRate);
    const int count = static_cast<int>(lengthS * kDemoSoundRate);
    const int frames = static_cast<int>(mix->size()) / channels;
    const double edge = 0.01 * kDemoSoundRate;
    for (int i = 0; i < count && begin + i < frames; ++i) {
        const double t = static_cast<double>(i) / kDemoSoundRate;
        // Rises from 0 over the first 441 frames and falls over the last 441. In a tone shorter
        // than 20 ms the two ramps meet before reaching 1.
        double envelope = std::min({1.0, i / edge, (count - i) / edge});
        // With a decay of 3.0, a tone is down to about 0.55 of its level after 0.2 s.
        if (decayPerS > 0) envelope *= std::exp(-decayPerS * t);
        const double s = std::sin(2 * M_PI * hz * t) * envelope;
        const size_t at = static_cast<size_t>(begin + i) * channels;
        (*mix)[at] += s * left;
        // A mono mix has no second sample in its frame, so `right` is ignored there.
        if (channels == 2) (*mix)[at + 1] += s * right;
    }
}

// Clamping waits until all tones are summed, so the mix may pass the 16-bit range in between
// without wrapping.
TDemoSound ToSound(const std::vector<double>& mix, int channels) {
    TDemoSound sound;
    sound.channels = channels;
    sound.rate = kDemoSoundRate;
    sound.samples.reserve(mix.size());
    for (double v : mix) sound.samples.push_back(Clamp16(v));
    return sound;
}

// Dividing before multiplying by the channels keeps the size a whole number of frames: 1600 ms in
// stereo is 70560 frames, 141120 values.
std::vector<double> Silence(int ms, int channels) {
    return std::vector<double>(static_cast<size_t>(kDemoSoundRate) * ms / 1000 * channels, 0.0);
}

// Tied to the lengths in the header: two bars make the 1600 ms intro and three the 2400 ms loop. A
// longer bar alone would cut off the last notes.
constexpr double kBarS = 0.8;
constexpr double kBeatS = kBarS / 4;

}  // namespace

uint32_t DemoImageColour(const TDemoImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return p[0] | p[1] << 8 | p[2] << 16;
}

int DemoImageAlpha(const TDemoImage& image, int x, int y) {
    return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
}

TDemoImage DrawDemoPark() { return DrawBackground(ParkPixel); }
TDemoImage DrawDemoEvening() { return DrawBackground(EveningPixel); }
TDemoImage DrawDemoCafe() { return DrawBackground(CafePixel); }

TDemoImage DrawDemoCharacter() {
    TDemoImage image = NewImage(200, 360);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Sums over the covered samples only.
            int covered = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    TRgb c;
                    if (!CharacterSample(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, &c)) continue;
                    ++covered;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            if (covered == 0) continue;  // transparent black
            // Dividing by `covered` rather than 16 keeps soft edges from darkening towards black;
            // coverage goes into the alpha alone, so 8 of 16 samples give 127. Adding covered / 2
            // rounds to the nearest value.
            Put(&image, x, y,
                {static_cast<uint8_t>((r + covered / 2) / covered), static_cast<uint8_t>((g + covered / 2) / covered),
                 static_cast<uint8_t>((b + covered / 2) / covered)},
                covered * 255 / 16);
        }
    return image;
}

TDemoImage DrawDemoWindowFrame() {
    TDemoImage image = NewImage(600, 130);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Distance to the nearest side, so each band runs round all four sides: 0 to 2 is the
            // bright border, 6 a thin line.
            const int edge = std::min({x, y, image.width - 1 - x, image.height - 1 - y});
            TRgb c{28, 36, 72};
            if (edge < 3) c = {210, 220, 245};
            else if (edge == 6) c = {90, 100, 160};
            Put(&image, x, y, c);
        }
    return image;
}

TDemoSound SynthDemoMusicIntro() {
    // Two bars over a low C: an arpeggio that rises to the intro's own note.
    std::vector<double> mix = Silence(kDemoIntroMs, 2);
    const double arpeggio[] = {261.63, 329.63, 659.25, kDemoIntroNoteHz};
    for (int bar = 0; bar < 2; ++bar) {
        // The bass holds for the whole bar without decay while the beats fade above it.
        AddTone(&mix, 2, 130.81, bar * kBarS, kBarS, 3000, 3000);
        for (int beat = 0; beat < 4; ++beat)
            AddTone(&mix, 2, arpeggio[beat], bar * kBarS + beat * kBeatS, kBeatS, 2600, 2000, 3.0);
    }
    return ToSound(mix, 2);
}

TDemoSound SynthDemoMusicLoop() {
    // Three bars (C, A minor, F) whose melody each start on the loop's note.
    std::vector<double> mix = Silence(kDemoLoopMs, 2);
    const double bass[] = {130.81, 110.0, 174.61};
    const double melody[3][3] = {{329.63, 293.66, 261.63}, {329.63, 349.23, 293.66}, {349.23, 329.63, 293.66}};
    for (int bar = 0; bar < 3; ++bar) {
        AddTone(&mix, 2, bass[bar], bar * kBarS, kBarS, 3000, 3000);
        // Beat 0 is the same note in every bar, which is what lets a test find the loop at any
        // bar; the table fills beats 1 to 3, hence beat - 1.
        AddTone(&mix, 2, kDemoLoopNoteHz, bar * kBarS, kBeatS, 2000, 2600, 3.0);
        for (int beat = 1; beat < 4; ++beat)
            AddTone(&mix, 2, melody[bar][beat - 1], bar * kBarS + beat * kBeatS, kBeatS, 2000, 2600, 3.0);
    }
    return ToSound(mix, 2);
}

TDemoSound SynthDemoVoice() {
    // Five short syllables on one pitch with a little rise at the end, as
    // "o-ha-yo-u!" might go; a quiet octave above gives it some colour.
    std::vector<double> mix = Silence(kDemoVoiceMs, 1);
    for (int k = 0; k < 5; ++k) {
        // Syllables start every 0.16 s and last 0.13 s, leaving gaps of 0.03 s. The last ends at
        // 0.82 s, inside the 900 ms buffer.
        const double start = 0.05 + k * 0.16;
        const double hz = k == 4 ? kDemoVoiceHz * 1.06 : kDemoVoiceHz;
        AddTone(&mix, 1, hz, start, 0.13, 7000, 0, 4.0);
        AddTone(&mix, 1, hz * 2, start, 0.13, 1200, 0, 6.0);
    }
    return ToSound(mix, 1);
}

TDemoSound SynthDemoChime() {
    std::vector<double> mix = Silence(kDemoChimeMs, 2);
    AddTone(&mix, 2, 1568.0, 0.0, 0.68, 5000, 5000, 4.0);
    // Enters 0.08 s after the first tone and ends with it at 0.68 s, just before the buffer does.
    // Together they peak below 11000, far from clipping.
    AddTone(&mix, 2, kDemoChimeHz, 0.08, 0.6, 6000, 6000, 4.0);
    return ToSound(mix, 2);
}
