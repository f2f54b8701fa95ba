#include "cable/ffmpeg/input_screen.h"

#include <errno.h>

#include <algorithm>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include "support/clock.h"
#include "cable/ffmpeg/av_holders.h"
#include "cable/ffmpeg/band_converter.h"
#include "cable/ffmpeg/code_carriage.h"
#include "cable/ffmpeg/frame_clock.h"
#include "cable/ffmpeg/stall_watchdog.h"

namespace {

const AVRational Microsecond = {1, 1000000};

// A capture device may take a while to give its first frame once opened.
enum : int64_t { FirstFrameWithinUs = 5000000 };

// What the opening steps have gathered so far. Its holders own the FFmpeg objects, so a step that
// fails can simply return, and a successful opening moves them into the reader.
struct OpenedInput {
    InputHolder input;
    DecoderHolder decoder;
    int stream = -1;
};

// Returns false whatever it is given, so that a failing step can record its reason and return in
// one statement.
bool Fail(InputProblem* problem, InputFailure failure, const std::string& what)
{
    *problem = {failure, what};
    return false;
}

// A capture device, or an input that is not a file to seek in (a pipe, a
// stream), delivers its frames as they come.
bool IsLive(const AVFormatContext& input)
{
    // Input formats without private options have no class, hence the null check.
    const AVClass* kind = input.iformat->priv_class;
    if (kind != nullptr && AV_IS_INPUT_DEVICE(kind->category))
        return true;
    // Formats that do their own input have no pb; there is nothing to seek in, so they count as
    // live.
    return input.pb == nullptr || !(input.pb->seekable & AVIO_SEEKABLE_NORMAL);
}

// The input itself, with every option taken.
bool OpenFormat(const InputSettings& settings, OpenedInput* opened, InputProblem* problem)
{
    const AVInputFormat* format = nullptr;
    if (!settings.format.empty() && (format = av_find_input_format(settings.format.c_str())) == nullptr)
        return Fail(problem, InputBadSettings, "FFmpeg has no input format " + settings.format);
    DictionaryHolder options;
    for (const auto& option : settings.options)
        av_dict_set(options.Address(), option.first.c_str(), option.second.c_str(), 0);
    AVFormatContext* input = nullptr;
    // FFmpeg takes the options it recognises out of the dictionary and leaves the others in it.
    const int status = avformat_open_input(&input, settings.url.c_str(), format, options.Address());
    if (status < 0)
        return Fail(problem, FailureOfOpenError(status), "cannot be opened: " + AvErrorText(status));
    // Owned before the options are checked, so that the return below closes the input.
    opened->input.reset(input);
    // An entry still here was taken by nobody. Failing on it keeps a misspelt option from being
    // silently ignored; the first one left is named.
    if (const AVDictionaryEntry* left = av_dict_get(options.Get(), "", nullptr, AV_DICT_IGNORE_SUFFIX))
        return Fail(problem, InputBadSettings, std::string("the input takes no option ") + left->key);
    return true;
}

// Its video stream, with a decoder open for it, whose frames hold the band.
bool OpenVideo(const InputSettings& settings, OpenedInput* opened, InputProblem* problem)
{
    AVFormatContext* input = opened->input.get();
    // Reads and may decode packets to learn the stream's parameters, so on a live input it can
    // block.
    const int found = avformat_find_stream_info(input, nullptr);
    if (found < 0)
        return Fail(problem, InputUnreadable, "cannot be read: " + AvErrorText(found));

    const AVCodec* codec = nullptr;
    opened->stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (opened->stream == AVERROR_STREAM_NOT_FOUND)
        return Fail(problem, InputNoVideo, "holds no video stream");
    // A video stream exists but no decoder for it was found. The first video stream's codec is
    // looked up only to name it in the message.
    if (opened->stream < 0) {
        const AVCodecParameters* video = nullptr;
        for (unsigned i = 0; i < input->nb_streams && video == nullptr; ++i)
            if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                video = input->streams[i]->codecpar;
        return Fail(problem, InputUnreadable,
                    std::string("FFmpeg has no decoder for its video") +
                        (video != nullptr ? std::string(" (") + avcodec_get_name(video->codec_id) + ")" : ""));
    }
    const AVStream* stream = input->streams[opened->stream];
    opened->decoder.reset(avcodec_alloc_context3(codec));
    if (opened->decoder == nullptr || avcodec_parameters_to_context(opened->decoder.get(), stream->codecpar) < 0)
        return Fail(problem, InputUnreadable, "its decoder cannot be set up");
    // Tells the decoder the unit of the packets' timestamps, which are passed on in the stream's
    // own time base.
    opened->decoder->pkt_timebase = stream->time_base;
    const int decoding = avcodec_open2(opened->decoder.get(), codec, nullptr);
    if (decoding < 0)
        return Fail(problem, InputUnreadable, std::string("its ") + codec->name + " video cannot be decoded: " +
                                                  AvErrorText(decoding));
    // Must come before the comparison below, where a negative height cast to unsigned would pass
    // as a huge one.
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
        return Fail(problem, InputUnreadable, "its video names no frame size");
    // Judged by the size the stream declares; TakeFrame checks each decoded frame again, as the
    // size can change midway.
    if (uint32_t(stream->codecpar->height) < settings.rows)
        return Fail(problem, InputFrameMisfit,
                    "its frames of " + std::to_string(stream->codecpar->width) + "x" +
                        std::to_string(stream->codecpar->height) + " are smaller than the band of " +
                        std::to_string(settings.rows) + " rows");
    return true;
}

// A live device's rate is the one it was set to; FFmpeg's guess from the
// first frames' times would take their jitter for 59.94. A recording's is
// FFmpeg's guess from the stream and its container.
WatchedInput Describe(const InputSettings& settings, const AVFormatContext& input, const AVStream& stream, bool live)
{
    WatchedInput described;
    described.url = settings.url;
    described.format = input.iformat->name;
    const char* pixelFormat = av_get_pix_fmt_name(AVPixelFormat(stream.codecpar->format));
    described.pixelFormat = pixelFormat != nullptr ? pixelFormat : "unknown";
    described.width = uint32_t(stream.codecpar->width);
    described.height = uint32_t(stream.codecpar->height);
    described.cannotCarryCode = WhyNoCodeIsCarried(AVPixelFormat(stream.codecpar->format));
    const AVRational rate = live && stream.avg_frame_rate.num > 0
                                ? stream.avg_frame_rate
                                : av_guess_frame_rate(const_cast<AVFormatContext*>(&input),
                                                      const_cast<AVStream*>(&stream), nullptr);
    if (rate.num > 0 && rate.den > 0) {
        described.frameRate = std::to_string(rate.num) + (rate.den != 1 ? "/" + std::to_string(rate.den) : "");
        described.frameUs = av_rescale(1000000, rate.den, rate.num);
    } else {
        described.frameRate = "unknown";
    }
    return described;
}

// A recording's start: its creation_time, on the container or its video.
bool CreationTime(const AVFormatContext& input, const AVStream& stream, int64_t* startUs)
{
    const AVDictionaryEntry* created = av_dict_get(input.metadata, "creation_time", nullptr, 0);
    if (created == nullptr)
        created = av_dict_get(stream.metadata, "creation_time", nullptr, 0);
    // With its last argument 0, av_parse_time reads a date and gives Unix microseconds. A date it
    // cannot parse counts as none.
    return created != nullptr && av_parse_time(startUs, created->value, 0) == 0;
}

// For messages, to the millisecond: 1500000 becomes "1.500 s".
std::string Seconds(int64_t us)
{
    char text[32];
    snprintf(text, sizeof(text), "%.3f s", double(us) / 1e6);
    return text;
}

class InputReader final : public InputScreen {
public:
    InputReader(const InputSettings& settings, OpenedInput opened, WatchedInput described, bool live, FrameClock clock,
                std::unique_ptr<StallWatchdog> watchdog)
        : settings_(settings), input_(std::move(opened.input)), decoder_(std::move(opened.decoder)),
          stream_(opened.stream), described_(std::move(described)), live_(live), clock_(clock),
          frame_(av_frame_alloc()), packet_(av_packet_alloc()), watchdog_(std::move(watchdog)),
          width_(described_.width), height_(described_.height), shownWidth_(described_.width)
    {
    }

    uint32_t Width() const override { return shownWidth_; }
    ScreenRead Capture() override;
    uint64_t RowsHash() const override { return hash_; }
    void RowsRgb(std::vector<Rgb>* pixels) const override { *pixels = pixels_; }
    int64_t RowsTimeUs() const override { return atUs_; }
    SourceBreak RowsBreak() const override { return break_; }

    const WatchedInput& Input() const override { return described_; }
    bool Live() const override { return live_; }
    // What ended the reading first; then an input that cannot carry a code,
    // which makes every band in the log moot; then the frames left out.
    InputProblem Problem() const override
    {
        if (problem_.failure != InputFine)
            return problem_;
        if (!described_.cannotCarryCode.empty())
            return {InputCannotCarryCode, described_.cannotCarryCode};
        return corrupt_;
    }
    uint64_t CorruptFrames() const override { return corruptFrames_; }
    uint64_t AstrayFrames() const override { return astrayFrames_; }
    int64_t FirstAstrayUs() const override { return firstAstrayUs_; }

private:
    // A frame decoded, its band converted, not yet placed on the clock.
    struct TakenFrame {
        std::vector<Rgb> pixels;
        uint64_t hash = 0;
        int64_t frameUs = 0, arrivedUs = 0, arrivedMonotonicUs = 0;
        uint32_t width = 0, height = 0;
        bool resized = false;  // of another size than the frame before
    };

    ScreenRead NextFrame(TakenFrame* taken);
    void ReadAhead();
    ScreenRead ReadFrame(TakenFrame* taken);
    ScreenRead TakeFrame(TakenFrame* taken);
    void Show(TakenFrame* taken, const int64_t* nextFrameUs);
    ScreenRead Corrupt(const std::string& what);
    ScreenRead Lost(InputFailure failure, const std::string& what);
    bool TakeSize(const AVFrame& frame, int64_t frameUs, TakenFrame* taken, std::string* misfit);
    ScreenRead End();
    bool FeedDecoder();

    const InputSettings settings_;
    InputHolder input_;
    DecoderHolder decoder_;
    const int stream_;
    const WatchedInput described_;
    const bool live_;
    FrameClock clock_;
    FrameHolder frame_;
    PacketHolder packet_;
    BandConverter converter_;
    std::unique_ptr<StallWatchdog> watchdog_;
    bool draining_ = false;  // the input has no more packets; the decoder gives what it holds
    int readError_ = 0;      // what ended the packets, when not their end
    std::vector<Rgb> converted_;  // the last band converted
    bool anyConverted_ = false;
    uint64_t convertedHash_ = 0;  // of the bytes converted_ came from
    // The frame read ahead, to place the one before it, and how reading on
    // ended where it found no frame.
    TakenFrame ahead_;
    bool aheadRead_ = false;
    ScreenRead aheadEnded_ = ScreenRowsRead;
    // The rows shown: of the last frame placed.
    std::vector<Rgb> pixels_;
    uint64_t hash_ = 0;
    int64_t atUs_ = 0;
    int64_t lastFrameUs_ = AV_NOPTS_VALUE;  // on the frame's own clock
    InputProblem problem_, corrupt_;
    uint64_t corruptFrames_ = 0;
    uint32_t width_, height_;  // of the frames taken: the first's until they change size
    uint32_t shownWidth_;      // of the last frame placed
    SourceBreak break_;        // where the last frame placed begins a new stretch
    // At some frame the input's clock broke, or a frame's own time was
    // astray: the frames' times no longer say how long the recording is.
    bool timesAmiss_ = false;
    uint64_t astrayFrames_ = 0;
    int64_t firstAstrayUs_ = 0;
};

// Keeps the first description and counts the rest. problem_ is left alone, since the input itself
// is not lost.
ScreenRead InputReader::Corrupt(const std::string& what)
{
    if (corruptFrames_++ == 0)
        corrupt_ = {InputCorruptFrame, what};
    return ScreenReadFailed;
}

ScreenRead InputReader::Lost(InputFailure failure, const std::string& what)
{
    problem_ = {failure, what};
    return ScreenLost;
}

// A live input has no end of its own. A recording whose frames stop short
// of its duration by more than a frame or two was cut off (a duration
// guessed from the bit rate says too little to tell).
ScreenRead InputReader::End()
{
    if (readError_ != 0)
        return Lost(live_ ? InputEnded : InputTruncated, "breaks off: " + AvErrorText(readError_));
    if (live_)
        return Lost(InputEnded, "ended");
    const AVFormatContext& input = *input_;
    if (input.duration > 0 && input.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE &&
        lastFrameUs_ != AV_NOPTS_VALUE && !timesAmiss_) {
        const int64_t startUs = input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
        const int64_t missingUs = startUs + input.duration - (lastFrameUs_ + described_.frameUs);
        if (missingUs > 2 * described_.frameUs)
            return Lost(InputTruncated, "breaks off at " + Seconds(lastFrameUs_ - startUs) + " of its " +
                                            Seconds(input.duration));
    }
    return ScreenEnded;
}

// One packet of the video to the decoder, or the end of the packets; false
// when the decoder refused the packet as corrupt.
bool InputReader::FeedDecoder()
{
    for (;;) {
        const int read = av_read_frame(input_.get(), packet_.get());
        // An input opened as non-blocking has nothing yet; the short sleep keeps this loop from
        // taking a whole processor.
        if (read == AVERROR(EAGAIN)) {
            SleepMicroseconds(1000);
            continue;
        }
        if (read < 0) {
            if (read != AVERROR_EOF)
                readError_ = read;
            // A null packet tells the decoder that no more will come, so that it gives out the
            // frames it still holds. A read error takes this way too, and End reports it once
            // those frames are read.
            draining_ = true;
            return avcodec_send_packet(decoder_.get(), nullptr) == 0;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_.get());
            continue;
        }
        // Read now, because av_packet_unref resets the packet's fields.
        const int64_t stamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        // The decoder is not full here: Capture feeds it only after it has asked for more input,
        // so an error concerns the packet itself.
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent == 0)
            return true;
        std::string at;
        if (stamp != AV_NOPTS_VALUE)
            at = " at " + Seconds(av_rescale_q(stamp, input_->streams[stream_]->time_base, Microsecond));
        Corrupt("the frame" + at + " cannot be decoded: " + AvErrorText(sent));
        return false;
    }
}

// A frame whose time is out of line with the last one's (before it, or
// well after it) is placed once the frame after it is read: where that one
// goes on from the last, the frame's own time was astray (a damaged frame's,
// or one that came out of order) and it is put between them; otherwise the
// input's clock broke there, or paused.
ScreenRead InputReader::Capture()
{
    TakenFrame taken;
    const ScreenRead read = NextFrame(&taken);
    if (read != ScreenRowsRead)
        return read;
    const bool outOfLine = clock_.OutOfLine(taken.frameUs, described_.frameUs);
    if (outOfLine)
        ReadAhead();
    Show(&taken, outOfLine && aheadRead_ ? &ahead_.frameUs : nullptr);
    return ScreenRowsRead;
}

// The frame read ahead, or the next one decoded, or how the input ended.
ScreenRead InputReader::NextFrame(TakenFrame* taken)
{
    if (aheadRead_) {
        *taken = std::move(ahead_);
        aheadRead_ = false;
        return ScreenRowsRead;
    }
    if (aheadEnded_ != ScreenRowsRead)
        return aheadEnded_;
    return ReadFrame(taken);
}

// The next frame that decodes, past corrupt ones; or the input's end, kept
// for the next Capture.
void InputReader::ReadAhead()
{
    ScreenRead read;
    do
        read = ReadFrame(&ahead_);
    while (read == ScreenReadFailed);
    aheadRead_ = read == ScreenRowsRead;
    if (!aheadRead_)
        aheadEnded_ = read;
}

ScreenRead InputReader::ReadFrame(TakenFrame* taken)
{
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == 0)
            return TakeFrame(taken);
        if (received == AVERROR_EOF)
            return End();
        if (received != AVERROR(EAGAIN))
            return Corrupt("a frame cannot be decoded: " + AvErrorText(received));
        if (draining_)
            return End();
        if (!FeedDecoder())
            return ScreenReadFailed;
    }
}

ScreenRead InputReader::TakeFrame(TakenFrame* taken)
{
    taken->arrivedUs = UnixMicrosecondsNow();
    taken->arrivedMonotonicUs = MonotonicMicroseconds();
    if (watchdog_ != nullptr)
        watchdog_->Fed();
    const int64_t stamp = frame_->best_effort_timestamp;
    const AVFrame& frame = *frame_;
    if (stamp == AV_NOPTS_VALUE) {
        av_frame_unref(frame_.get());
        return Corrupt("a frame carries no time");
    }
    taken->frameUs = av_rescale_q(stamp, input_->streams[stream_]->time_base, Microsecond);
    if ((frame.flags & AV_FRAME_FLAG_CORRUPT) || frame.decode_error_flags != 0) {
        av_frame_unref(frame_.get());
        return Corrupt("the frame at " + Seconds(taken->frameUs) + " is corrupt");
    }
    std::string misfit;
    if (!TakeSize(frame, taken->frameUs, taken, &misfit)) {
        av_frame_unref(frame_.get());
        return Lost(InputFrameMisfit, misfit);
    }
    // A band whose bytes are the last one's has the last one's colours, and
    // most frames on a cable repeat the band: only a changed one is converted.
    taken->hash = BandBytesHash(frame, settings_.rows);
    if (!anyConverted_ || taken->hash != convertedHash_) {
        std::string error;
        anyConverted_ = converter_.Convert(frame, settings_.rows, &converted_, &error);
        if (!anyConverted_) {
            av_frame_unref(frame_.get());
            return Lost(InputUnreadable, error);
        }
        convertedHash_ = taken->hash;
    }
    av_frame_unref(frame_.get());
    taken->pixels = converted_;
    return ScreenRowsRead;
}

// The frame placed on the watchers' clock, as the rows the source shows.
void InputReader::Show(TakenFrame* taken, const int64_t* nextFrameUs)
{
    const PlacedFrame placed = clock_.OnWatchersClock(taken->frameUs, taken->arrivedUs, taken->arrivedMonotonicUs,
                                                      described_.frameUs, nextFrameUs);
    pixels_ = std::move(taken->pixels);
    hash_ = taken->hash;
    atUs_ = placed.atUs;
    shownWidth_ = taken->width;
    break_ = SourceBreak();
    break_.clockBroke = placed.clockBroke;
    break_.clockJumpUs = placed.jumpUs;
    break_.resized = taken->resized;
    if (taken->resized) {
        break_.width = taken->width;
        break_.height = taken->height;
    }
    timesAmiss_ = timesAmiss_ || placed.clockBroke || placed.astray;
    if (placed.astray && astrayFrames_++ == 0)
        firstAstrayUs_ = taken->frameUs;
    lastFrameUs_ = taken->frameUs;
}

// A frame of another size than the last begins a new stretch at its size
// (a mode change where the card does not scale); one smaller than the band
// cannot be read.
bool InputReader::TakeSize(const AVFrame& frame, int64_t frameUs, TakenFrame* taken, std::string* misfit)
{
    if (frame.width <= 0 || uint32_t(frame.height) < settings_.rows) {
        *misfit = "a frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " at " +
                  Seconds(frameUs) + " is smaller than the band of " + std::to_string(settings_.rows) + " rows";
        return false;
    }
    taken->resized = uint32_t(frame.width) != width_ || uint32_t(frame.height) != height_;
    width_ = taken->width = uint32_t(frame.width);
    height_ = taken->height = uint32_t(frame.height);
    return true;
}

// How long a live input may go without a frame before it is called stalled:
// half a second, or two frames where frames come further apart.
int64_t StallAfterUs(int64_t frameUs)
{
    // At 33367 us a frame, two frames are 66734 us and the half second holds; at one frame a
    // second it is 2000000 us.
    return std::max<int64_t>(500000, 2 * frameUs);
}

}  // namespace

std::unique_ptr<InputScreen> OpenInputScreen(const InputSettings& settings, InputProblem* problem)
{
    // Has to come before the format is looked up, or capture devices would not be found by name.
    avdevice_register_all();
    OpenedInput opened;
    if (!OpenFormat(settings, &opened, problem))
        return nullptr;
    // A live input is watched from here on: finding its stream reads frames.
    const bool live = IsLive(*opened.input);
    // Declared after `opened`, so on an early return its thread is stopped before the input is
    // closed.
    std::unique_ptr<StallWatchdog> watchdog;
    if (live && settings.onStall != nullptr)
        watchdog.reset(new StallWatchdog(FirstFrameWithinUs, settings.onStall, settings.context));
    if (!OpenVideo(settings, &opened, problem))
        return nullptr;
    const AVStream& stream = *opened.input->streams[opened.stream];
    int64_t startUs = settings.startUs;
    // Only a recording without a given start needs its creation_time; a live input is placed by
    // its first frame's arrival.
    if (!settings.startGiven && !live && !CreationTime(*opened.input, stream, &startUs)) {
        Fail(problem, InputNoStartTime, "a recording that names no creation_time, and no start was given");
        return nullptr;
    }
    // A given start holds for a live input too: its first frame is then put at that time.
    const FrameClock clock = settings.startGiven || !live ? FrameClock::FromStart(startUs) : FrameClock::Live();
    WatchedInput described = Describe(settings, *opened.input, stream, live);
    // The frame rate is known only now. The first-frame limit stays in force until TakeFrame
    // reports a frame.
    if (watchdog != nullptr)
        watchdog->SetStallTime(StallAfterUs(described.frameUs));
    return std::unique_ptr<InputScreen>(
        new InputReader(settings, std::move(opened), std::move(described), live, clock, std::move(watchdog)));
}
