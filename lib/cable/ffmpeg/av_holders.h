#pragma once
// Scoped holders for the FFmpeg objects an input needs: each is freed by the
// library's own function however the input ends, and none is copied.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

struct CloseInput {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
struct FreeDecoder {
    void operator()(AVCodecContext* decoder) const { avcodec_free_context(&decoder); }
};
struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeScaler {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using InputHolder = std::unique_ptr<AVFormatContext, CloseInput>;
using DecoderHolder = std::unique_ptr<AVCodecContext, FreeDecoder>;
using FrameHolder = std::unique_ptr<AVFrame, FreeFrame>;
using PacketHolder = std::unique_ptr<AVPacket, FreePacket>;
using ScalerHolder = std::unique_ptr<SwsContext, FreeScaler>;

// An option dictionary, which avformat_open_input takes by the address of
// its pointer and leaves holding the options nobody took.
class DictionaryHolder {
public:
    DictionaryHolder() = default;
    DictionaryHolder(const DictionaryHolder&) = delete;
    DictionaryHolder& operator=(const DictionaryHolder&) = delete;
    ~DictionaryHolder() { av_dict_free(&dictionary_); }
    AVDictionary** Address() { return &dictionary_; }
    AVDictionary* Get() const { return dictionary_; }

private:
    AVDictionary* dictionary_ = nullptr;
};
