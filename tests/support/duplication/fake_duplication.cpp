#include "fake_duplication.h"

#include "cable/duplicated_screen.h"

DuplicatedOutput FakeDesk::OutputAt(int64_t atUs) const
{
    DuplicatedOutput now = output;
    for (const ModeChange& change : modeChanges)
        if (change.atUs <= atUs)
            now = change.output;
    return now;
}

const FakeDesk::Picture* FakeDesk::PictureAt(int64_t atUs) const
{
    const Picture* shown = nullptr;
    for (const Picture& picture : pictures)
        if (picture.atUs <= atUs)
            shown = &picture;
    return shown;
}

int64_t FakeDesk::CounterAt(int64_t atUs) const
{
    return pairing.counter + (atUs - pairing.unixUs) * (pairing.frequency / 1000000);
}

namespace {

const FakeDesk::Refusal* RefusalAt(const FakeDesk& desk, int64_t atUs)
{
    for (const FakeDesk::Refusal& refusal : desk.refusals)
        if (refusal.fromUs <= atUs && atUs < refusal.untilUs)
            return &refusal;
    return nullptr;
}

bool Within(const std::vector<int64_t>& times, int64_t afterUs, int64_t untilUs)
{
    for (int64_t at : times)
        if (afterUs < at && at <= untilUs)
            return true;
    return false;
}

void Rows(const FakeDesk& desk, int64_t atUs, uint32_t width, uint32_t rows, std::vector<Rgb>* pixels)
{
    const FakeDesk::Picture* shown = desk.PictureAt(atUs);
    if (shown == nullptr)
        pixels->assign(size_t(width) * rows, Rgb{0, 0, 0});
    else
        FitRows(shown->rows, shown->width, width, rows, pixels);
}

struct FakeDuplication final : DuplicationSeam {
    FakeDesk* desk;
    bool made = false, firstFrame = false, held = false, heldPointerOnly = false;
    int64_t madeUs = 0, seenUs = 0, heldUs = 0;

    explicit FakeDuplication(FakeDesk* d) : desk(d) {}

    DuplicateFailure Duplicate(DuplicatedOutput* output) override
    {
        desk->nowUs += desk->duplicateUs;
        ++desk->duplicates;
        Release();
        if (const FakeDesk::Refusal* refusal = RefusalAt(*desk, desk->nowUs))
            return {refusal->result, refusal->call};
        made = firstFrame = true;
        madeUs = seenUs = desk->nowUs;
        *output = desk->OutputAt(desk->nowUs);
        return {};
    }

    void Release() override { made = held = false; }

    bool Lost() const
    {
        for (const FakeDesk::ModeChange& change : desk->modeChanges)
            if (madeUs < change.atUs && change.atUs <= desk->nowUs)
                return true;
        return false;
    }

    // The latest picture presented since the frame before, if any.
    const FakeDesk::Picture* Presented() const
    {
        const FakeDesk::Picture* latest = nullptr;
        for (const FakeDesk::Picture& picture : desk->pictures)
            if (seenUs < picture.atUs && picture.atUs <= desk->nowUs)
                latest = &picture;
        return latest;
    }

    uint32_t AcquireNextFrame(uint32_t, int64_t* lastPresentTime) override
    {
        desk->nowUs += desk->pollUs;
        if (!made || held) {
            ++desk->invalidCalls;
            return DxgiErrorInvalidCall;
        }
        if (Lost())
            return DxgiErrorAccessLost;
        const FakeDesk::Picture* presented = Presented();
        const bool pointer = Within(desk->pointerMoves, seenUs, desk->nowUs);
        if (!firstFrame && presented == nullptr && !pointer)
            return DxgiErrorWaitTimeout;
        *lastPresentTime = presented != nullptr ? desk->CounterAt(presented->atUs) + presented->extraTicks : 0;
        heldPointerOnly = presented == nullptr && !firstFrame;
        firstFrame = false;
        held = true;
        heldUs = seenUs = desk->nowUs;
        return DxgiOk;
    }

    bool CopyRows(uint32_t width, uint32_t rows, std::vector<Rgb>* pixels) override
    {
        if (!held)
            return false;
        if (heldPointerOnly)
            ++desk->pointerFramesCopied;
        Rows(*desk, heldUs, width, rows, pixels);
        return true;
    }

    uint32_t ReleaseFrame() override
    {
        if (!held)
            return DxgiErrorInvalidCall;
        if (desk->lostReleaseAtUs != 0 && desk->nowUs >= desk->lostReleaseAtUs) {
            desk->lostReleaseAtUs = 0;
            return DxgiOk;  // and the frame stays held
        }
        held = false;
        return DxgiOk;
    }

    ClockPairing PairClocks() override { return desk->pairing; }
    int64_t NowUs() override { return desk->nowUs; }
};

struct FakeBitBlt final : ScreenSource {
    FakeDesk* desk;
    std::vector<Rgb> pixels;
    uint32_t width = 0;
    int64_t readUs = 0;

    explicit FakeBitBlt(FakeDesk* d) : desk(d) {}

    // The rows last read are as wide as the mode was then.
    uint32_t Width() const override { return width != 0 ? width : desk->OutputAt(desk->nowUs).width; }

    ScreenRead Capture() override
    {
        desk->nowUs += desk->bitBltUs;
        readUs = desk->nowUs;
        for (const auto& fails : desk->bitBltFails)
            if (fails.first <= readUs && readUs < fails.second)
                return ScreenReadFailed;
        width = desk->OutputAt(readUs).width;
        Rows(*desk, readUs, width, StretchedCodeRows, &pixels);
        return ScreenRowsRead;
    }

    uint64_t RowsHash() const override { return RgbRowsHash(pixels); }
    void RowsRgb(std::vector<Rgb>* rgb) const override { *rgb = pixels; }
    int64_t RowsTimeUs() const override { return readUs; }
};

}  // namespace

std::unique_ptr<DuplicationSeam> MakeFakeDuplication(FakeDesk* desk)
{
    return std::unique_ptr<DuplicationSeam>(new FakeDuplication(desk));
}

std::unique_ptr<ScreenSource> MakeFakeBitBlt(FakeDesk* desk)
{
    return std::unique_ptr<ScreenSource>(new FakeBitBlt(desk));
}
