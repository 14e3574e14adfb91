#include "net/TcpClient.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "data/SystemManager.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/TraceDoor.h"
#include "net/FrameReader.h"
#include "net/GZipUtils.h"
#include "net/PacketBuffer.h"
#include "net/TcpSocket.h"

namespace {

const char* const kDeliveryKey = "TcpClient::deliver";
// The worker rests this long after each receive step between frames (about 30 frames a second).
constexpr auto kHeaderPause = std::chrono::nanoseconds(33000000);

}  // namespace

// Lock order: receive state, then socket or receive queue. The send lock is never held with another.
struct TcpClient::Shared {
    std::atomic<int32_t> status{TCP_STATUS_NONE};
    std::atomic<uint64_t> generation{0};
    TcpClient* owner = nullptr;  // main thread only; cleared when the client is destroyed

    std::mutex sendMutex;
    std::deque<PacketBuffer*> sendQueue;

    std::mutex recvQueueMutex;
    std::deque<PacketBuffer*> recvQueue;

    std::mutex recvStateMutex;
    FrameReader reader;
    std::string failure;  // why the last connect failed, for a recording

    // Guards which descriptor is installed; the worker reads it under the receive-state lock, which every
    // install or close also takes.
    std::mutex socketMutex;
    TcpSocket socket;

    ~Shared() {
        for (PacketBuffer* b : sendQueue) b->release();
        for (PacketBuffer* b : recvQueue) b->release();
    }

    bool current(uint64_t gen) const { return generation.load() == gen; }

    void clearReceiveQueue() {
        std::deque<PacketBuffer*> old;
        {
            std::lock_guard<std::mutex> lock(recvQueueMutex);
            old.swap(recvQueue);
        }
        for (PacketBuffer* b : old) b->release();
    }
};

// The worker's side of a connection. Everything it touches is in Shared.
struct TcpClientWorker {
    using Shared = TcpClient::Shared;
    using Notice = TcpClient::Notice;

    static void post(const std::shared_ptr<Shared>& s, uint64_t gen, Notice notice) {
        engine::Scheduler::getInstance()->performFunctionInMainThread([s, gen, notice] {
            // A notification of a superseded start, or of a destroyed client, is dropped.
            if (!s->owner || !s->current(gen)) return;
            // What the peer wrote before the end is heard before the end, even when both reach the same
            // frame (the delivery step waits for the connected notification, which runs in this queue).
            if (notice == Notice::Disconnected) s->owner->deliver(0.f);
            if (!s->owner || !s->current(gen)) return;
            if (engine::TraceDoor* door = engine::traceDoor()) s->owner->recordNotice(*door, notice);
            s->owner->notify(notice);
        });
    }

    // Only a connected, current connection turns closed and tells its listener, once. The stream is shut
    // down so the peer sees the end too; the descriptor itself stays until stop or the next start.
    static void disconnect(const std::shared_ptr<Shared>& s, uint64_t gen) {
        int32_t expected = TCP_STATUS_CONNECTED;
        if (s->current(gen) && s->status.compare_exchange_strong(expected, TCP_STATUS_CLOSED)) {
            s->socket.shutdown();
            post(s, gen, Notice::Disconnected);
        }
    }

    static void run(std::shared_ptr<Shared> s, uint64_t gen, std::string host, int port, bool testMode) {
        TcpSocket socket;
        std::string header;
        std::string failure;
        bool ok = false;
        if (port < 1 || port > 65535) {
            failure = "connect to " + host + ": port " + std::to_string(port) + " is out of range";
        } else if (testMode || formatKestrovaHeader(host.c_str(), port, header)) {
            // A host name too long for the gateway header refuses the connect rather than send a cut header.
            ok = socket.connect(host.c_str(), static_cast<unsigned short>(port));
            if (!ok)
                failure =
                    "connect to " + host + ":" + std::to_string(port) + " failed: " + socket.failureText();
        }
        if (ok && !testMode) sendKestrovaHeader(&socket, host.c_str(), port);
        {
            std::lock_guard<std::mutex> state(s->recvStateMutex);
            if (!s->current(gen)) return;  // superseded: `socket` closes its own descriptor
            if (!ok) {
                if (!failure.empty()) engine::log("%s", failure.c_str());
                s->failure = failure;
                s->status = TCP_STATUS_CLOSED;
                post(s, gen, Notice::ConnectFailed);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(s->socketMutex);
                socket.moveTo(s->socket);
            }
            s->reader.reset();
            s->status = TCP_STATUS_CONNECTED;
        }
        post(s, gen, Notice::Connected);
        receiveLoop(s, gen, host, port);
    }

    // Out of memory while reading (a large frame's buffer): a failed read, never the end of the
    // process. Everything here may fail again; then the connection just stays quiet.
    static void outOfMemory(const std::shared_ptr<Shared>& s, uint64_t gen, const std::string& host,
                            int port) {
        try {
            engine::log("TcpClient: out of memory reading from %s:%d", host.c_str(), port);
        } catch (...) {
        }
        s->reader.reset();
        try {
            disconnect(s, gen);
        } catch (...) {
        }
    }

    static void receiveLoop(const std::shared_ptr<Shared>& s, uint64_t gen, const std::string& host,
                            int port) {
        while (s->status.load() == TCP_STATUS_CONNECTED) {
            int fd;
            {
                std::lock_guard<std::mutex> lock(s->socketMutex);
                fd = s->socket.descriptor();
            }
            // The wait runs without the receive lock, so stop() and reset() wait at most for one
            // read, never behind a poll; what the wait saw is checked again under the lock.
            int ready = s->current(gen) ? SqSocket::Select(fd) : SqSocket::SELECT_ERROR;
            bool header;
            {
                std::lock_guard<std::mutex> state(s->recvStateMutex);
                if (!s->current(gen) || s->status.load() != TCP_STATUS_CONNECTED) return;
                try {
                    receiveStep(s, gen, ready);
                } catch (const std::bad_alloc&) {
                    outOfMemory(s, gen, host, port);
                    return;
                }
                header = s->reader.readingHeader();
            }
            if (header) std::this_thread::sleep_for(kHeaderPause);
        }
    }

    // Runs under the receive-state lock, after a wait that reported ready.
    static void receiveStep(const std::shared_ptr<Shared>& s, uint64_t gen, int ready) {
        if (ready == SqSocket::SELECT_ERROR) return disconnect(s, gen);
        if (ready != SqSocket::SELECT_READABLE) return;
        uint8_t buf[FrameReader::kReadChunk];
        int32_t n = s->socket.recv(reinterpret_cast<char*>(buf), s->reader.wanted(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) return disconnect(s, gen);
        switch (s->reader.append(buf, static_cast<size_t>(n))) {
            case FrameReader::Step::More:
                return;
            case FrameReader::Step::Invalid:
                engine::log("%s : %s", "recv", "frame length out of range, closing the connection");
                return disconnect(s, gen);
            case FrameReader::Step::Frame:
                return queueBody(s);
        }
    }

    static void queueBody(const std::shared_ptr<Shared>& s) {
        const std::vector<uint8_t>& raw = s->reader.body();
        std::vector<uint8_t> inflated;
        const std::vector<uint8_t>* body = &raw;
        if (s->reader.frameFlag() == 1) {
            // A body that does not inflate, or inflates past the frame limit, is dropped.
            if (!GZipUtils::inflateGzip(raw.data(), raw.size(), FrameReader::kMaxFrameLength, inflated))
                return;
            body = &inflated;
        }
        PacketBuffer* packet = PacketBuffer::create(body->data(), static_cast<int32_t>(body->size()));
        std::lock_guard<std::mutex> lock(s->recvQueueMutex);
        s->recvQueue.push_back(packet);
    }
};

TcpClient::TcpClient() : _shared(std::make_shared<Shared>()) {
    _shared->owner = this;
}

TcpClient::~TcpClient() {
    stop();
    _shared->owner = nullptr;
    std::deque<PacketBuffer*> pending;
    {
        std::lock_guard<std::mutex> lock(_shared->sendMutex);
        pending.swap(_shared->sendQueue);
    }
    for (PacketBuffer* b : pending) b->release();
}

void TcpClient::init(const std::string& host, int port) {
    _host = host;
    _port = port;
    _shared->status = TCP_STATUS_CLOSED;
}

void TcpClient::start() {
    int32_t status = _shared->status.load();
    if (status == TCP_STATUS_CONNECTING || status == TCP_STATUS_CONNECTED) return;
    reset();
    uint64_t gen;
    {
        std::lock_guard<std::mutex> state(_shared->recvStateMutex);
        gen = ++_shared->generation;
        _shared->status = TCP_STATUS_CONNECTING;
    }
    engine::TraceDoor* door = engine::traceDoor();
    if (door) door->connectionState(_type, engine::TraceDoor::State::Asked, _host + ":" + std::to_string(_port));
    if (door && door->replaying()) {
        // What becomes of the connect comes from the trace, through the delivery step.
        scheduleDelivery();
        return;
    }
    bool testMode = SystemManager::getInstance()->getTestMode();
    try {
        std::thread(TcpClientWorker::run, _shared, gen, _host, _port, testMode).detach();
    } catch (const std::system_error&) {
        // No thread to connect with: the start fails like a connect that failed.
        _shared->status = TCP_STATUS_CLOSED;
        TcpClientWorker::post(_shared, gen, Notice::ConnectFailed);
    }
    scheduleDelivery();
}

void TcpClient::stop() {
    reset();
    {
        std::lock_guard<std::mutex> state(_shared->recvStateMutex);
        ++_shared->generation;  // supersedes the running worker
        _shared->status = TCP_STATUS_CLOSED;
        std::lock_guard<std::mutex> lock(_shared->socketMutex);
        _shared->socket.close();
    }
    unscheduleDelivery();
}

void TcpClient::reset() {
    _shared->clearReceiveQueue();
    std::lock_guard<std::mutex> state(_shared->recvStateMutex);
    _shared->reader.reset();
}

bool TcpClient::isConnected() const {
    return _shared->status.load() == TCP_STATUS_CONNECTED;
}

TcpClientStatus TcpClient::getStatus() const {
    return static_cast<TcpClientStatus>(_shared->status.load());
}

void TcpClient::send(PacketBuffer* body) {
    if (!body) return;
    if (!isConnected()) {
        engine::log("%s : %s", "send", "connection is closed when sending data");
        notify(Notice::Disconnected);
        return;
    }
    if (engine::TraceDoor* door = engine::traceDoor()) {
        door->sent(_type, reinterpret_cast<const uint8_t*>(body->getData()), static_cast<size_t>(body->getLength()));
        if (door->replaying()) return;
    }
    body->retain();
    {
        std::lock_guard<std::mutex> lock(_shared->sendMutex);
        _shared->sendQueue.push_back(body);
    }
    sendStep();
}

void TcpClient::sendStep() {
    for (;;) {
        PacketBuffer* body;
        {
            std::lock_guard<std::mutex> lock(_shared->sendMutex);
            if (_shared->sendQueue.empty()) return;
            body = _shared->sendQueue.front();
            _shared->sendQueue.pop_front();
        }
        const auto len = static_cast<uint32_t>(body->getLength());
        const uint32_t frameLength = len + 1;
        std::vector<char> frame(FrameReader::kHeaderSize + len);
        frame[0] = static_cast<char>(frameLength >> 24);
        frame[1] = static_cast<char>(frameLength >> 16);
        frame[2] = static_cast<char>(frameLength >> 8);
        frame[3] = static_cast<char>(frameLength);
        frame[4] = 0;
        if (len) std::copy(body->getData(), body->getData() + len, frame.begin() + FrameReader::kHeaderSize);
        body->release();
        int32_t rc;
        {
            std::lock_guard<std::mutex> lock(_shared->socketMutex);
            rc = _shared->socket.send(frame.data(), static_cast<int32_t>(frame.size()), 0);
        }
        if (rc < 1) {
            TcpClientWorker::disconnect(_shared, _shared->generation.load());
            return;
        }
        if (!isConnected()) return;
    }
}

void TcpClient::notify(Notice notice) {
    // Keeps this client alive while a listener reacts (it may stop or replace connections).
    engine::RefPtr<TcpClient> self(this);
    switch (notice) {
        case Notice::ConnectFailed:
            unscheduleDelivery();
            if (_listener) _listener->onConnectFailed(this);
            break;
        case Notice::Connected:
            _announced = _shared->generation.load();
            if (_listener) _listener->onConnected(this);
            break;
        case Notice::Disconnected:
            if (_shared->status.load() != TCP_STATUS_CONNECTING) unscheduleDelivery();
            if (_listener) _listener->onDisconnected(this);
            break;
    }
}

void TcpClient::scheduleDelivery() {
    engine::Scheduler::getInstance()->schedule([this](float dt) { deliver(dt); }, this, 0.f, false,
                                               kDeliveryKey);
}

void TcpClient::unscheduleDelivery() {
    engine::Scheduler::getInstance()->unschedule(kDeliveryKey, this);
}

void TcpClient::recordNotice(engine::TraceDoor& door, Notice notice) {
    using State = engine::TraceDoor::State;
    if (door.replaying()) return;
    switch (notice) {
        case Notice::ConnectFailed:
            door.connectionState(_type, State::Failed, _shared->failure);
            break;
        case Notice::Connected:
            door.connectionState(_type, State::Connected, {});
            break;
        case Notice::Disconnected:
            door.connectionState(_type, State::Closed, {});
            break;
    }
}

void TcpClient::replayDelivery(engine::TraceDoor& door) {
    using State = engine::TraceDoor::State;
    engine::TraceDoor::Incoming in;
    while (_listener && door.nextIncoming(_type, in)) {
        if (!in.isState) {
            PacketBuffer* body = PacketBuffer::create(in.body.data(), static_cast<int32_t>(in.body.size()));
            body->autorelease();
            _listener->onMessage(this, body);
            continue;
        }
        // A state change runs where the worker's notification would: in the frame's main-thread queue.
        const uint64_t gen = _shared->generation.load();
        std::shared_ptr<Shared> s = _shared;
        const State state = in.state;
        engine::Scheduler::getInstance()->performFunctionInMainThread([s, gen, state, why = std::move(in.detail)] {
            if (!s->owner || !s->current(gen)) return;
            switch (state) {
                case State::Connected:
                    s->status = TCP_STATUS_CONNECTED;
                    s->owner->notify(Notice::Connected);
                    break;
                case State::Failed:
                    if (!why.empty()) engine::log("%s", why.c_str());  // as the connect logged it
                    s->status = TCP_STATUS_CLOSED;
                    s->owner->notify(Notice::ConnectFailed);
                    break;
                case State::Closed:
                    s->status = TCP_STATUS_CLOSED;
                    s->owner->deliver(0.f);
                    if (s->owner && s->current(gen)) s->owner->notify(Notice::Disconnected);
                    break;
                case State::Asked:
                    break;
            }
        });
        return;
    }
}

void TcpClient::deliver(float) {
    engine::RefPtr<TcpClient> self(this);
    engine::TraceDoor* door = engine::traceDoor();
    if (door && door->replaying()) return replayDelivery(*door);
    for (;;) {
        // Bodies of a connection wait until its connected notification has run: the delivery step runs
        // before the frame's posted functions, and a peer may write at once. Checked per body, since a
        // handler may stop and start the connection again.
        if (!_listener || _announced != _shared->generation.load()) return;
        PacketBuffer* body;
        {
            std::lock_guard<std::mutex> lock(_shared->recvQueueMutex);
            if (_shared->recvQueue.empty()) return;
            body = _shared->recvQueue.front();
            _shared->recvQueue.pop_front();
        }
        body->autorelease();
        if (door) door->received(_type, reinterpret_cast<const uint8_t*>(body->getData()), static_cast<size_t>(body->getLength()));
        _listener->onMessage(this, body);
    }
}
