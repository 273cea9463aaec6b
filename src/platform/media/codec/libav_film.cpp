#include "platform/media/codec/film_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

namespace platform::media {

namespace {
// One film open through libavformat and libavcodec.
class LibavFilm final : public FilmCodec {
 public:
  using Info = FrameReader::Info;
  static constexpr int64_t kForwardReachUs = FrameReader::kForwardReachUs;
  ~LibavFilm() override = default;
  bool open(const QString& host_path, QString* why) override;
  void close() override;
  bool is_open() const override;
  const Info& info() const override { return info_; }
  bool frame_at(int64_t target_us, int64_t* pts_us, QImage* picture) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  Info info_;
};
}  // namespace

namespace {
// The longest a single open or frame search may take: a damaged file is
// given up rather than waited for.
constexpr qint64 kBudgetMs = 8000;
// How many packets one search reads at most before it gives up.
constexpr int kPacketLimit = 200000;
// How many picture packets are read ahead of the decoder: enough to cover
// the reordering of B-frames, so that a frame shown before another one
// already read is known before it is decoded.
constexpr size_t kReadAhead = 16;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

QString av_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}
}  // namespace

struct LibavFilm::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  AVRational time_base{1, 1};
  // The frame last answered, and the one decoded after it (later than the
  // last target), which the next forward search starts from.
  AVFrame* cur = nullptr;
  AVFrame* ahead = nullptr;
  int64_t cur_us = 0, ahead_us = 0;
  bool has_cur = false, has_ahead = false;
  // The decoder was told the packets ended, and has given its last frame.
  bool flushing = false;
  bool drained = false;
  int64_t last_raw = AV_NOPTS_VALUE;
  int64_t first_us = 0;
  // The picture packets read ahead of the decoder, and the presentation
  // times (µs) of those read since the last seek, not before the frame on hand.
  std::deque<AVPacket*> queued;
  std::vector<int64_t> read_us;
  bool reading_done = false;
  // The time sought, and the latest packet time read that is not later than
  // it: a frame shown before that one is not the one sought, and is decoded
  // only when later frames refer to it. kNoTime: every frame is decoded.
  int64_t target_us = kNoTime;
  int64_t latest_us = kNoTime;
  // Frames are known to carry their packets' times; a film whose decoder
  // gives a frame other times than its packet's decodes every frame.
  bool times_kept = true;
  QElapsedTimer clock;
  qint64 deadline_ms = 0;

  static int interrupted(void* self) {
    auto* d = static_cast<Impl*>(self);
    return d->clock.isValid() && d->clock.elapsed() > d->deadline_ms ? 1 : 0;
  }
  void start_budget() {
    clock.start();
    deadline_ms = kBudgetMs;
  }
  bool over_budget() const { return clock.isValid() && clock.elapsed() > deadline_ms; }

  ~Impl() {
    drop_queue();
    av_frame_free(&cur);
    av_frame_free(&ahead);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    sws_freeContext(sws);
  }

  // The presentation time of a decoded frame in microseconds; a frame
  // without one follows the frame before it.
  int64_t time_of(const AVFrame* f) {
    int64_t raw = f->best_effort_timestamp;
    if (raw == AV_NOPTS_VALUE) raw = f->pts;
    if (raw == AV_NOPTS_VALUE) raw = last_raw == AV_NOPTS_VALUE ? 0 : last_raw + std::max<int64_t>(1, f->pkt_duration);
    last_raw = raw;
    return av_rescale_q(raw, time_base, AV_TIME_BASE_Q);
  }

  void drop_queue() {
    for (AVPacket*& p : queued) av_packet_free(&p);
    queued.clear();
  }

  int64_t packet_us(const AVPacket* p) const {
    return p->pts == AV_NOPTS_VALUE ? kNoTime : av_rescale_q(p->pts, time_base, AV_TIME_BASE_Q);
  }

  void note_read(int64_t us) {
    if (us == kNoTime) return;
    read_us.push_back(us);
    if (us <= target_us) latest_us = std::max(latest_us, us);
  }

  // Aims the decoding at `us` (kNoTime: every frame wanted).
  void aim_at(int64_t us) {
    target_us = us;
    latest_us = kNoTime;
    if (us == kNoTime) return;
    // Times before the frame on hand can no longer be the latest one.
    if (has_cur) std::erase_if(read_us, [&](int64_t t) { return t < cur_us; });
    for (int64_t t : read_us)
      if (t <= us) latest_us = std::max(latest_us, t);
  }

  // Fills the read-ahead; false when nothing is left to read.
  bool read_ahead() {
    while (queued.size() < kReadAhead && !reading_done) {
      AVPacket* p = av_packet_alloc();
      if (!p) break;
      if (av_read_frame(fmt, p) < 0) {
        av_packet_free(&p);
        reading_done = true;
        break;
      }
      if (p->stream_index != stream) {
        av_packet_free(&p);
        continue;
      }
      note_read(packet_us(p));
      queued.push_back(p);
    }
    return !queued.empty();
  }

  // The next frame in presentation order into `out`: 1, or 0 at the end.
  int next_frame(AVFrame* out) {
    for (int guard = 0; guard < kPacketLimit && !over_budget(); ++guard) {
      const int r = avcodec_receive_frame(codec, out);
      if (r == 0) {
        if (out->pts != AV_NOPTS_VALUE && out->best_effort_timestamp != out->pts) times_kept = false;
        return 1;
      }
      if (r == AVERROR_EOF) drained = true;
      if (r != AVERROR(EAGAIN) || flushing) return 0;
      if (!read_ahead()) {
        flushing = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      AVPacket* p = queued.front();
      queued.pop_front();
      // A frame shown before another frame read that is still not later
      // than the target is never shown: when no later frame refers to it
      // (no reference frame), the decoder passes it over.
      const int64_t us = packet_us(p);
      const bool passed = times_kept && us != kNoTime && latest_us != kNoTime && us < latest_us;
      codec->skip_frame = passed ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
      // A packet the decoder refuses (damaged data) is passed over.
      avcodec_send_packet(codec, p);
      av_packet_free(&p);
    }
    return 0;
  }

  void reset_decoder() {
    avcodec_flush_buffers(codec);
    drop_queue();
    read_us.clear();
    reading_done = false;
    flushing = drained = false;
    has_cur = has_ahead = false;
    last_raw = AV_NOPTS_VALUE;
    latest_us = kNoTime;
  }

  // Places the demuxer at the key frame before `target` and decodes the
  // first frame from there into cur; when that frame still lies after the
  // target, tries further back.
  bool seek_to(int64_t target) {
    int64_t back = 0;
    for (int round = 0; round < 16 && !over_budget(); ++round) {
      const int64_t at_us = target - back;
      reset_decoder();
      aim_at(target);
      const bool from_start = at_us <= first_us;
      // Rounded down: a key frame just after the target is not before it.
      const int64_t at = av_rescale_q_rnd(from_start ? first_us : at_us, AV_TIME_BASE_Q, time_base, AV_ROUND_DOWN);
      int r = av_seek_frame(fmt, stream, at, AVSEEK_FLAG_BACKWARD);
      // Files without an index are read from their first byte.
      if (r < 0) r = av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BYTE);
      if (r < 0) return false;
      if (next_frame(cur) != 1) {
        if (from_start) return false;
        back = back == 0 ? 1'000'000 : back * 2;
        continue;
      }
      cur_us = time_of(cur);
      has_cur = true;
      if (cur_us <= target || from_start) return true;
      back = back == 0 ? 1'000'000 : back * 2;
    }
    return false;
  }

  // Decodes on from cur to the last frame not later than `target`.
  void decode_on(int64_t target) {
    while (!over_budget()) {
      if (has_ahead) {
        if (ahead_us > target) return;
        std::swap(cur, ahead);
        cur_us = ahead_us;
        has_cur = true;
        has_ahead = false;
        continue;
      }
      if (next_frame(ahead) != 1) return;
      ahead_us = time_of(ahead);
      has_ahead = true;
      // A frame that does not come after the one on hand is out of order.
      if (has_cur && ahead_us <= cur_us) {
        has_ahead = false;
        av_frame_unref(ahead);
      }
    }
  }

  // True when the key frame a seek to `target` would start from is not
  // later than the frame on hand: decoding on then costs no more.
  bool key_frame_behind(int64_t target) {
    AVStream* st = fmt->streams[stream];
    const int64_t at = av_rescale_q_rnd(target, AV_TIME_BASE_Q, time_base, AV_ROUND_DOWN);
    const AVIndexEntry* e = avformat_index_get_entry_from_timestamp(st, at, AVSEEK_FLAG_BACKWARD);
    return e && av_rescale_q(e->timestamp, time_base, AV_TIME_BASE_Q) <= cur_us;
  }

  QImage picture(const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0) return {};
    sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                               AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return {};
    QImage img(f->width, f->height, QImage::Format_RGB888);
    if (img.isNull()) return {};
    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    const int pitch[4] = {static_cast<int>(img.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws, f->data, f->linesize, 0, f->height, dst, pitch) <= 0) return {};
    return img;
  }

  // The film's end: the latest end of a video packet, read through the file.
  double scan_length() {
    double end = 0;
    av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BYTE);
    for (int guard = 0; guard < 50 * kPacketLimit && !over_budget(); ++guard) {
      if (av_read_frame(fmt, packet) < 0) break;
      if (packet->stream_index == stream) {
        int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (t != AV_NOPTS_VALUE) end = std::max(end, (t + std::max<int64_t>(0, packet->duration)) * av_q2d(time_base));
      }
      av_packet_unref(packet);
    }
    return end;
  }
};

bool LibavFilm::is_open() const { return d_ && d_->fmt; }

void LibavFilm::close() {
  d_.reset();
  info_ = {};
}

bool LibavFilm::open(const QString& host_path, QString* why) {
  close();
  auto d = std::make_unique<Impl>();
  const auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  d->start_budget();
  d->fmt = avformat_alloc_context();
  if (!d->fmt) return fail(QStringLiteral("out of memory"));
  d->fmt->interrupt_callback = {&Impl::interrupted, d.get()};
  const QByteArray path = host_path.toUtf8();
  int r = avformat_open_input(&d->fmt, path.constData(), nullptr, nullptr);
  if (r < 0) return fail(av_error(r));  // the context is freed on failure
  r = avformat_find_stream_info(d->fmt, nullptr);
  if (r < 0) return fail(av_error(r));
  Info info;
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
    const AVStream* st = d->fmt->streams[i];
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE) {
      info.duration = std::max(info.duration, st->duration * av_q2d(st->time_base));
      info.stream_lengths = true;
    }
  }
  if (info.duration <= 0 && d->fmt->duration > 0) info.duration = d->fmt->duration / double(AV_TIME_BASE);
  // A cover picture of a sound file is no film.
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
    const AVStream* st = d->fmt->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      d->stream = static_cast<int>(i);
      break;
    }
  }
  if (d->stream >= 0) {
    AVStream* st = d->fmt->streams[d->stream];
    d->time_base = st->time_base;
    const AVCodec* c = avcodec_find_decoder(st->codecpar->codec_id);
    if (!c) return fail(QStringLiteral("no decoder for its pictures"));
    d->codec = avcodec_alloc_context3(c);
    d->packet = av_packet_alloc();
    d->cur = av_frame_alloc();
    d->ahead = av_frame_alloc();
    if (!d->codec || !d->packet || !d->cur || !d->ahead) return fail(QStringLiteral("out of memory"));
    if ((r = avcodec_parameters_to_context(d->codec, st->codecpar)) < 0) return fail(av_error(r));
    // Threads pay for themselves on large pictures only: starting them costs
    // more than decoding a small film.
    d->codec->thread_count = st->codecpar->width * st->codecpar->height >= 1280 * 720 ? 0 : 1;
    d->codec->pkt_timebase = st->time_base;
    if ((r = avcodec_open2(d->codec, c, nullptr)) < 0) return fail(av_error(r));
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) info.frame_duration = av_q2d(av_inv_q(rate));
    // The first frame: where the film starts, and whether it has pictures.
    if (d->next_frame(d->cur) == 1) {
      d->cur_us = d->first_us = d->time_of(d->cur);
      d->has_cur = true;
      info.has_video = true;
      info.size = QSize(d->cur->width, d->cur->height);
    }
    // A container that tells no length: read through to the last frame.
    if (info.has_video && info.duration <= 0) {
      info.duration = d->scan_length();
      d->has_cur = false;
    }
  }
  if (!info.has_video && info.duration <= 0) return fail(QStringLiteral("no picture and no length"));
  d_ = std::move(d);
  info_ = info;
  return true;
}

bool LibavFilm::frame_at(int64_t target_us, int64_t* pts_us, QImage* picture) {
  if (!is_open() || !info_.has_video) return false;
  Impl& d = *d_;
  d.start_budget();
  const bool on = d.has_cur && d.cur_us <= target_us &&
                  (target_us - d.cur_us <= kForwardReachUs || d.key_frame_behind(target_us));
  if (on) d.aim_at(target_us);
  if (!on && !d.seek_to(target_us)) return false;
  d.decode_on(target_us);
  if (!d.has_cur) return false;
  // A film cut short declares more than its file holds: a position between
  // its last frame and its declared end has no picture, rather than the
  // last one read. Past the declared end the last frame stands.
  if (d.drained && !d.has_ahead) {
    const int64_t frame_us = std::max<int64_t>(
        {int64_t(info_.frame_duration * 1e6), av_rescale_q(d.cur->pkt_duration, d.time_base, AV_TIME_BASE_Q), 1000});
    const int64_t wanted = std::min(target_us, int64_t(info_.duration * 1e6));
    if (wanted > d.cur_us + 2 * frame_us) return false;
  }
  if (pts_us) *pts_us = d.cur_us;
  if (picture) *picture = d.picture(d.cur);
  return true;
}

namespace {
bool remux(const QString& in_path, const QString& out_path, const std::function<bool(double)>& going) {
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  AVPacket* packet = av_packet_alloc();
  std::vector<int> map;
  bool ok = false;
  const QByteArray src = in_path.toUtf8(), dst = out_path.toUtf8();
  if (packet && avformat_open_input(&in, src.constData(), nullptr, nullptr) >= 0 &&
      avformat_find_stream_info(in, nullptr) >= 0 &&
      avformat_alloc_output_context2(&out, nullptr, "mp4", dst.constData()) >= 0) {
    bool video = false;
    int next = 0;
    map.assign(in->nb_streams, -1);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
      const AVCodecParameters* par = in->streams[i]->codecpar;
      const bool wanted = (par->codec_type == AVMEDIA_TYPE_VIDEO &&
                           !(in->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
                          par->codec_type == AVMEDIA_TYPE_AUDIO;
      if (!wanted || avformat_query_codec(out->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) continue;
      AVStream* o = avformat_new_stream(out, nullptr);
      if (!o || avcodec_parameters_copy(o->codecpar, par) < 0) break;
      o->codecpar->codec_tag = 0;
      o->time_base = in->streams[i]->time_base;
      map[i] = next++;
      video = video || par->codec_type == AVMEDIA_TYPE_VIDEO;
    }
    if (video && avio_open(&out->pb, dst.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0) {
      ok = true;
      const int64_t total = in->pb ? avio_size(in->pb) : -1;
      while (ok && av_read_frame(in, packet) >= 0) {
        if (going && !going(total > 0 && packet->pos >= 0 ? std::min(1.0, double(packet->pos) / double(total)) : 0.0)) {
          ok = false;
          av_packet_unref(packet);
          break;
        }
        const int to = packet->stream_index < static_cast<int>(map.size()) ? map[packet->stream_index] : -1;
        if (to >= 0) {
          av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base, out->streams[to]->time_base);
          packet->stream_index = to;
          packet->pos = -1;
          ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        av_packet_unref(packet);
      }
      ok = av_write_trailer(out) >= 0 && ok;
    }
  }
  if (out && out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
  av_packet_free(&packet);
  return ok;
}

}  // namespace

}  // namespace platform::media

extern "C" const platform::media::FilmCodecModule* ktr_film_codec_module() {
  using namespace platform::media;
  static const FilmCodecModule module = {[]() -> FilmCodec* { return new LibavFilm; }, remux};
  return &module;
}
