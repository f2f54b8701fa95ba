#include "cable/duplicated_screen.h"

#include <algorithm>

namespace {

enum Method { ByDuplication, ByBitBlt };

enum TryResult { Duplicated, RefusedForNow, RefusedForGood };

// What DuplicateOutput is documented to return where a later call may work.
bool WorthTryingAgain(const DuplicateFailure& failure)
{
    if (failure.call != "DuplicateOutput" && failure.call != "AcquireNextFrame")
        return false;
    switch (failure.result) {
    case ResultAccessDenied:
    case DxgiErrorUnsupported:
    case DxgiErrorNotCurrentlyAvailable:
    case DxgiErrorSessionDisconnected:
    case DxgiErrorAccessLost:
    case DxgiErrorWaitTimeout:
        return true;
    default:
        return false;
    }
}

std::string Milliseconds(int64_t us)
{
    return std::to_string(us / 1000) + " ms";
}

struct Screen final : DuplicatedScreen {
    std::unique_ptr<DuplicationSeam> seam;
    std::unique_ptr<ScreenSource> bitBlt;
    uint32_t width = 0, rows = 0;
    Method method = ByBitBlt;
    bool forGood = false;       // BitBlt for the rest of the watch
    std::string why;            // why it reads by BitBlt
    std::string unreadWhy;      // why the last read failed
    int64_t lostUs = 0;         // when duplication was last lost or refused
    int64_t nextTryUs = 0;
    ClockPairing pairing;
    DuplicatedOutput output;
    std::vector<Rgb> pixels, copied;
    int64_t pixelsUs = 0;  // the time the last read carries
    int64_t firstPictureUs = 0;  // no frame of this duplication is timed before its first picture

    uint32_t Width() const override { return width; }
    ScreenRead Capture() override;
    uint64_t RowsHash() const override { return RgbRowsHash(pixels); }
    void RowsRgb(std::vector<Rgb>* rgb) const override { *rgb = pixels; }
    int64_t RowsTimeUs() const override { return pixelsUs; }
    std::string UnreadReason() const override { return unreadWhy; }
    std::string MethodName() const override;
    std::string WhyBitBlt() const override;
    void Note(const std::string& line)
    {
        if (onNote)
            onNote(line);
    }

    TryResult TryDuplicate();
    TryResult RefuseOutput(const std::string& reason);
    bool ReadFirstPicture();
    ScreenRead ReadDuplicated();
    ScreenRead ReadByBitBlt();
    void LoseDuplication(uint32_t result);
    ScreenRead TryAgainOrGiveUp();
    int64_t PresentedUs(int64_t presentTime) const;
};

// Only an unrotated output of 8 bits a channel gives the top rows of the
// screen as the top rows of its frames, in colours the codes are made of.
TryResult Screen::TryDuplicate()
{
    const DuplicateFailure failure = seam->Duplicate(&output);
    if (failure.result != DxgiOk) {
        why = failure.call + " returned " + DxgiResultName(failure.result);
        return WorthTryingAgain(failure) ? RefusedForNow : RefusedForGood;
    }
    if (output.format != DxgiFormatB8G8R8A8Unorm)
        return RefuseOutput("the output's format is " + DxgiFormatName(output.format) + ", not 8-bit BGRA");
    if (output.rotation != DxgiRotationIdentity && output.rotation != DxgiRotationUnspecified)
        return RefuseOutput("the output is " + DxgiRotationName(output.rotation));
    if (output.height < rows || output.width == 0)
        return RefuseOutput("the output is " + std::to_string(output.width) + " x " + std::to_string(output.height) +
                            ", fewer than the " + std::to_string(rows) + " rows read");
    if (!ReadFirstPicture()) {
        seam->Release();
        return RefusedForNow;
    }
    method = ByDuplication;
    why.clear();
    return Duplicated;
}

TryResult Screen::RefuseOutput(const std::string& reason)
{
    seam->Release();
    why = reason;
    return RefusedForGood;
}

// A new duplication's first frame is the whole desktop as it is, whether or
// not anything was presented since: it is timed by its read, for its present
// time may be before reads by BitBlt already in the log.
bool Screen::ReadFirstPicture()
{
    int64_t presentTime = 0;
    const uint32_t result = seam->AcquireNextFrame(FirstPictureMs, &presentTime);
    if (result != DxgiOk) {
        why = "AcquireNextFrame returned " + DxgiResultName(result) + " for the first picture";
        return false;
    }
    const bool read = seam->CopyRows(output.width, rows, &copied);
    seam->ReleaseFrame();
    if (!read) {
        why = "the first duplicated picture could not be copied";
        return false;
    }
    FitRows(copied, output.width, width != 0 ? width : output.width, rows, &pixels);
    pixelsUs = firstPictureUs = seam->NowUs();
    return true;
}

// Presented after the first picture, unless the desktop was composed
// before the duplication and handed over in its second frame: then as the
// first picture, so that the log's lines keep their order.
int64_t Screen::PresentedUs(int64_t presentTime) const
{
    return std::max(PresentTimeUs(pairing, presentTime), firstPictureUs);
}

// No wait: a frame not yet presented is no change yet, and the samples stay
// as close together as with BitBlt.
ScreenRead Screen::ReadDuplicated()
{
    int64_t presentTime = 0;
    uint32_t result = seam->AcquireNextFrame(0, &presentTime);
    if (result == DxgiErrorInvalidCall) {
        // A frame is still held: Windows gives no other until it is released.
        seam->ReleaseFrame();
        result = seam->AcquireNextFrame(0, &presentTime);
    }
    if (result == DxgiErrorWaitTimeout || (result == DxgiOk && presentTime == 0)) {
        // Nothing presented, or only the pointer moved: the picture is as it was.
        if (result == DxgiOk)
            seam->ReleaseFrame();
        pixelsUs = seam->NowUs();
        return ScreenRowsSame;
    }
    if (result != DxgiOk) {
        LoseDuplication(result);
        return ReadByBitBlt();
    }
    const bool read = seam->CopyRows(output.width, rows, &copied);
    seam->ReleaseFrame();
    if (!read) {
        unreadWhy = "a duplicated frame could not be copied";
        pixelsUs = seam->NowUs();
        return ScreenReadFailed;
    }
    FitRows(copied, output.width, width, rows, &pixels);
    pixelsUs = PresentedUs(presentTime);
    return ScreenRowsRead;
}

void Screen::LoseDuplication(uint32_t result)
{
    seam->Release();
    method = ByBitBlt;
    lostUs = nextTryUs = seam->NowUs();
    why = "desktop duplication lost (AcquireNextFrame returned " + DxgiResultName(result) + ")";
    Note(why + "; reading by BitBlt, trying to duplicate again every " + Milliseconds(RetryEveryUs) +
                    " for " + Milliseconds(RetryForUs));
}

// While duplication may come back, one try every RetryEveryUs; past
// RetryForUs, BitBlt for good.
ScreenRead Screen::TryAgainOrGiveUp()
{
    const int64_t nowUs = seam->NowUs();
    if (nowUs - lostUs >= RetryForUs) {
        forGood = true;
        Note("desktop duplication could not be made again within " + Milliseconds(RetryForUs) + " (" +
                        why + "); BitBlt from here on");
        return ReadByBitBlt();
    }
    if (nowUs < nextTryUs)
        return ReadByBitBlt();
    nextTryUs = nowUs + RetryEveryUs;
    switch (TryDuplicate()) {
    case Duplicated:
        Note("desktop duplication again, " + Milliseconds(nowUs - lostUs) + " after it was lost or refused");
        return ScreenRowsRead;
    case RefusedForGood:
        forGood = true;
        Note("desktop duplication cannot work here (" + why + "); BitBlt from here on");
        break;
    case RefusedForNow:
        break;
    }
    return ReadByBitBlt();
}

ScreenRead Screen::ReadByBitBlt()
{
    const ScreenRead read = bitBlt->Capture();
    pixelsUs = bitBlt->RowsTimeUs();
    if (read == ScreenReadFailed || read == ScreenLost || read == ScreenEnded) {
        unreadWhy = "BitBlt failed, " + why;
        return ScreenReadFailed;
    }
    if (read == ScreenRowsRead) {
        bitBlt->RowsRgb(&copied);
        FitRows(copied, bitBlt->Width(), width, rows, &pixels);
    }
    return read;
}

ScreenRead Screen::Capture()
{
    unreadWhy.clear();
    if (method == ByDuplication)
        return ReadDuplicated();
    return forGood ? ReadByBitBlt() : TryAgainOrGiveUp();
}

std::string Screen::MethodName() const
{
    return method == ByDuplication ? "desktop duplication" : "BitBlt from the screen's device context";
}

std::string Screen::WhyBitBlt() const
{
    if (method == ByDuplication)
        return "";
    if (forGood)
        return why + "; BitBlt for the whole watch";
    return why + "; trying to duplicate again every " + Milliseconds(RetryEveryUs) + " for " +
           Milliseconds(RetryForUs);
}

}  // namespace

void FitRows(const std::vector<Rgb>& from, uint32_t fromWidth, uint32_t toWidth, uint32_t rows,
             std::vector<Rgb>* to)
{
    to->assign(size_t(toWidth) * rows, Rgb{0, 0, 0});
    const uint32_t kept = std::min(fromWidth, toWidth);
    for (uint32_t y = 0; y < rows && size_t(y + 1) * fromWidth <= from.size(); ++y)
        std::copy_n(from.begin() + std::ptrdiff_t(size_t(y) * fromWidth), kept,
                    to->begin() + std::ptrdiff_t(size_t(y) * toWidth));
}

std::unique_ptr<DuplicatedScreen> OpenDuplicatedScreen(std::unique_ptr<DuplicationSeam> seam,
                                                       std::unique_ptr<ScreenSource> bitBlt, uint32_t rows,
                                                       std::string* error)
{
    std::unique_ptr<Screen> screen(new Screen);
    screen->seam = std::move(seam);
    screen->bitBlt = std::move(bitBlt);
    screen->rows = rows;
    screen->pairing = screen->seam->PairClocks();
    const TryResult tried = screen->TryDuplicate();
    if (tried == Duplicated) {
        screen->width = screen->output.width;
        return screen;
    }
    screen->forGood = tried == RefusedForGood;
    screen->lostUs = screen->seam->NowUs();
    screen->nextTryUs = screen->lostUs + RetryEveryUs;
    screen->width = screen->bitBlt->Width();
    if (screen->width == 0) {
        *error = "cannot read the screen: " + screen->why + ", and BitBlt has no screen to read";
        return nullptr;
    }
    return screen;
}
