#include "components/kit/file/pack/pack_stream.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "components/base/async/detail/resume.h"

namespace vantorel::kit::file::pack {

namespace asio = boost::asio;
using clip::IoError;
using clip::IoErrorKind;

namespace detail {

// A buffer of pack bytes, or the producer's failure.
struct PackItem {
  base::Bytes data;
  std::optional<IoError> error;
};

// The bounded channel between the producer's thread and the reading coroutine.
struct PackChannel {
  std::mutex mutex;
  std::condition_variable room;
  std::deque<PackItem> items;
  bool sender_closed = false;
  bool receiver_closed = false;
  std::optional<base::detail::Resume> waiter;  // the parked reader

  // Blocks while the channel is full. False when the reader has gone (the item is dropped).
  bool send(PackItem item) {
    std::unique_lock lock(mutex);
    room.wait(lock, [&] { return receiver_closed || items.size() < kPackStreamChannelCapacity; });
    if (receiver_closed) return false;
    items.push_back(std::move(item));
    wake_reader();
    return true;
  }

  void close_sender() {
    std::lock_guard lock(mutex);
    sender_closed = true;
    wake_reader();
  }

  void close_receiver() {
    std::lock_guard lock(mutex);
    receiver_closed = true;
    items.clear();
    room.notify_all();
  }

  // Under the lock. Resuming posts the reader to its executor, never runs it here.
  void wake_reader() {
    if (!waiter) return;
    auto resume = std::move(*waiter);
    waiter.reset();
    resume({});
  }
};

struct PackCompletionSlot {
  std::mutex mutex;
  std::optional<PackStreamCompletionReceiver::Outcome> value;
  bool closed = false;
  std::optional<base::detail::Resume> waiter;

  void finish(std::optional<PackStreamCompletionReceiver::Outcome> outcome) {
    std::lock_guard lock(mutex);
    if (closed) return;
    value = std::move(outcome);
    closed = true;
    if (waiter) {
      auto resume = std::move(*waiter);
      waiter.reset();
      resume({});
    }
  }
};

}  // namespace detail

namespace {

// Parks the calling coroutine until `ready` holds for `state` (checked under its mutex).
template <class State, class Ready>
asio::awaitable<void> park_until(std::shared_ptr<State> state, Ready ready) {
  // Named, not a temporary: g++ 12 destroys capturing temporaries of a co_await twice.
  auto park = [state, ready](auto handler) {
    auto resume = base::detail::make_resume(std::move(handler));
    std::unique_lock lock(state->mutex);
    if (ready(*state)) {
      resume({});
    } else {
      state->waiter = std::move(resume);
    }
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      std::move(park), asio::use_awaitable);
}

// Closes the channel and the completion when the producer's job ends, whether it ran or was
// destroyed unrun (the runtime shut down first); a completion not set by then closes empty.
struct ProducerEnds {
  std::shared_ptr<detail::PackChannel> channel;
  std::shared_ptr<detail::PackCompletionSlot> completion;

  ProducerEnds(std::shared_ptr<detail::PackChannel> c,
               std::shared_ptr<detail::PackCompletionSlot> s)
      : channel(std::move(c)), completion(std::move(s)) {}
  ProducerEnds(ProducerEnds&&) noexcept = default;
  ~ProducerEnds() {
    if (completion) completion->finish(std::nullopt);
    if (channel) channel->close_sender();
  }
};

}  // namespace

std::uint64_t declared_pack_len(std::uint64_t tar_len, bool encrypted) {
  return kVnPackHeaderSize + vnpack_payload_len(tar_len, encrypted);
}

ChannelWriter::ChannelWriter(std::shared_ptr<detail::PackChannel> tx) : tx_(std::move(tx)) {
  buf_.reserve(kPackStreamBufferSize);
}

std::expected<std::size_t, IoError> ChannelWriter::write(base::ByteView data) {
  buf_.insert(buf_.end(), data.begin(), data.end());
  if (buf_.size() >= kPackStreamBufferSize) {
    if (auto sent = send_buf(); !sent) return std::unexpected(sent.error());
  }
  return data.size();
}

std::expected<void, IoError> ChannelWriter::send_buf() {
  if (buf_.empty()) return {};
  base::Bytes full;
  full.reserve(kPackStreamBufferSize);
  full.swap(buf_);
  if (!tx_->send(detail::PackItem{std::move(full), std::nullopt})) {
    return std::unexpected(IoError::custom(IoErrorKind::kOther, "reader has closed"));
  }
  return {};
}

asio::awaitable<std::optional<PackStreamCompletionReceiver::Outcome>>
PackStreamCompletionReceiver::wait() {
  auto slot = slot_;
  auto closed = [](const detail::PackCompletionSlot& s) { return s.closed; };
  auto parked = park_until(slot, closed);
  co_await std::move(parked);
  std::lock_guard lock(slot->mutex);
  co_return slot->value;
}

PackStream::PackStream(std::shared_ptr<detail::PackChannel> rx, std::uint64_t total_len,
                       PackStreamCompletionReceiver completion_rx)
    : completion(std::move(completion_rx)), rx_(std::move(rx)), total_len_(total_len) {}

PackStream::PackStream(PackStream&& other) noexcept
    : completion(std::move(other.completion)),
      buf_(std::move(other.buf_)),
      pos_(other.pos_),
      rx_(std::move(other.rx_)),
      total_len_(other.total_len_) {
  other.completion.reset();
}

PackStream::~PackStream() {
  if (rx_) rx_->close_receiver();
}

PackStream PackStream::encode_with(base::Runtime& runtime, std::uint64_t total_len,
                                   Producer producer) {
  auto channel = std::make_shared<detail::PackChannel>();
  auto slot = std::make_shared<detail::PackCompletionSlot>();
  PackStream stream(channel, total_len, PackStreamCompletionReceiver(slot));
  // The pool runs copyable jobs; the job owns move-only ends, so it is shared.
  auto job = [producer = std::move(producer),
                                       ends = ProducerEnds(channel, slot)]() mutable {
    ChannelWriter writer(ends.channel);
    std::optional<std::expected<FinalPackWriter::Totals, Error>> outcome;
    try {
      outcome.emplace(producer(writer));
    } catch (...) {
      return;  // ends without reporting: the stream just ends and the completion closes empty
    }
    auto& produced = *outcome;
    if (produced) {
      // What is still buffered is handed over when it can be; the pack itself is complete.
      (void)writer.send_buf();
      ends.completion->finish(PackStreamCompletion{produced->digest, produced->written});
      return;
    }
    const std::string text = produced.error().to_string();
    ends.channel->send(detail::PackItem{{}, IoError::custom(IoErrorKind::kOther, text)});
    ends.completion->finish(std::unexpected(IoError::custom(IoErrorKind::kOther, text)));
  };
  runtime.blocking_pool().post(
      [shared = std::make_shared<decltype(job)>(std::move(job))] { (*shared)(); });
  return stream;
}

PackStream PackStream::encode_prepared(base::Runtime& runtime, PreparedPack pack,
                                       KdfSelector selector,
                                       std::optional<std::string> key_material) {
  const std::uint64_t total = declared_pack_len(pack.plan.tar_len, key_material.has_value());
  // The plan rides in a shared holder because the producer is a copyable function; it is taken
  // out exactly once.
  auto plan = std::make_shared<std::optional<PreparedPack>>(std::move(pack));
  auto material = std::make_shared<std::optional<std::string>>(std::move(key_material));
  Producer producer = [plan, selector, material](ChannelWriter& writer) {
    PreparedPack taken = std::move(**plan);
    plan->reset();
    return pack_prepared_vnpack_streaming(std::move(taken), selector, std::move(*material),
                                          writer);
  };
  return encode_with(runtime, total, std::move(producer));
}

asio::awaitable<std::expected<std::size_t, IoError>> PackStream::read(
    std::span<std::uint8_t> out) {
  if (out.empty()) co_return std::size_t{0};
  for (;;) {
    if (pos_ < buf_.size()) {
      const std::size_t n = std::min(out.size(), buf_.size() - pos_);
      std::memcpy(out.data(), buf_.data() + pos_, n);
      pos_ += n;
      co_return n;
    }
    auto channel = rx_;
    auto has_item = [](const detail::PackChannel& c) {
      return !c.items.empty() || c.sender_closed;
    };
    auto parked = park_until(channel, has_item);
    co_await std::move(parked);
    std::unique_lock lock(channel->mutex);
    if (channel->items.empty()) co_return std::size_t{0};  // closed and drained: the end
    detail::PackItem item = std::move(channel->items.front());
    channel->items.pop_front();
    channel->room.notify_one();
    lock.unlock();
    if (item.error) co_return std::unexpected(*item.error);
    buf_ = std::move(item.data);
    pos_ = 0;
  }
}

}  // namespace vantorel::kit::file::pack
