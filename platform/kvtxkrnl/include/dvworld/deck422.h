// The simulated RS-422 deck: a tape deck that feeds an analog input and is remote controlled
// over a serial port through the deck remote plug-ins. It serves its port's line under the
// machine root on a thread of its own; its tape moves on the board's clock.
#pragma once

#include <dvworld/deck422wire.h>
#include <dvworld/dvdevice.h>
#include <dvworld/timecode.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace dvworld {

enum class Deck422Fault { None, NoAnswer, Status };

struct Deck422Settings
{
    bool connected = false;
    std::string port = "COM1:";
    deck422::Protocol protocol = deck422::Protocol::Deckio;
    Standard standard = Standard::Ntsc;
    Timecode start;
    std::optional<Timecode> length;  // none: one hour
    Transport transport = Transport::Stop;
    uint32_t userBits = 0;
    Deck422Fault fault = Deck422Fault::None;
    bool operator==(const Deck422Settings&) const = default;
};

struct Deck422State
{
    Transport transport = Transport::Stop;
    int64_t position = 0;
    Timecode timecode;
    uint64_t requests = 0;
    uint64_t commands = 0;
};

class Deck422
{
public:
    // Starts serving the port of the settings for the machine root.
    Deck422(const Deck422Settings& settings, const std::string& root);
    ~Deck422();
    Deck422(const Deck422&) = delete;
    Deck422& operator=(const Deck422&) = delete;

    const Deck422Settings& Settings() const { return settings_; }
    // A frame of the board's clock passes.
    void Tick();
    Deck422State State() const;
    // False when the port's line could not be served (another world of the root serves it).
    bool Serving() const { return listen_ >= 0; }

private:
    void Serve();
    bool Answer(const deck422::Request& request, bool& understood, deck422::Reply& reply);
    Timecode TimecodeAt(int64_t position) const;

    Deck422Settings settings_;
    mutable std::mutex mutex_;
    TapeMotion motion_;
    bool ejected_ = false;
    uint64_t requests_ = 0, commands_ = 0;
    std::string linePath_;
    int listen_ = -1;
    int wake_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace dvworld
