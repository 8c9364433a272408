/*
 * Turns the settings of an ini file into the devices around the board and keeps them plugged in
 * while settings or the board's standard change. Text is read over a default world, and bad values
 * are collected as messages instead of stopping the reading. Changes go through PlugLocked, which
 * compares the new settings with the last ones and makes again what differs, or everything when
 * told to. applyMutex_ covers a whole change and is taken first; mutex_ guards the stored
 * settings, devices and problems for short moments, and deckMutex_ guards the RS-422 deck, which
 * the frame hook also uses.
 */
#include <dvworld/world.h>

#include <dvworld/files.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>

namespace dvworld {

namespace {

// The index is the port number less one. The names also open the problem messages and the default
// names of recording files.
const char* const kDvSections[] = {"DV1", "DV2", "DV3"};

struct KeyList
{
    const char* section;
    std::vector<const char*> keys;
};

// CheckWorldSetting knows a key by this table, while the reading code names its keys itself: a new
// key has to be added in both places.
const std::vector<KeyList>& Keys()
{
    static const std::vector<KeyList> keys = {
        {"DV1", {"Device", "Tape", "Standard", "AudioRate", "Timecode", "DropFrame", "Length", "Recorded", "Transport", "Format", "StepFrames", "Name"}},
        {"DV2", {"Device", "Tape", "Standard", "AudioRate", "Timecode", "DropFrame", "Length", "Recorded", "Transport", "Format", "StepFrames", "Name"}},
        {"DV3", {"Device", "Tape", "Standard", "AudioRate", "Timecode", "DropFrame", "Length", "Recorded", "Transport", "Format", "StepFrames", "Name"}},
        {"Analog", {"Signal1", "Signal2", "Timecode", "DigitalRate"}},
        {"Deck422", {"Connected", "Port", "Protocol", "Timecode", "Length", "Transport", "UserBits", "Fault"}},
        {"Monitor", {"Connected", "KeepFrames"}},
    };
    return keys;
}

// Compares without regard to case. The casts are needed because tolower is undefined for negative
// char values.
bool Same(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads the values of one section, noting what does not read.
class SectionReader
{
public:
    // The ini and the section name are held by reference and pointer, so both must outlive the
    // reader. With errors null, bad values are passed over without a note.
    SectionReader(const win32::detail::IniFile& ini, const char* section, std::vector<std::string>* errors)
        : ini_(ini), section_(section), errors_(errors)
    {
    }

    std::optional<std::string> Text(const char* key) const { return ini_.Value(section_, key); }

    // As with the other readers here, a missing or bad value leaves `out` untouched, so the
    // caller's default stands.
    void Bool(const char* key, bool& out) const
    {
        if (auto v = Text(key)) {
            if (*v == "1" || Same(*v, "yes") || Same(*v, "true") || Same(*v, "on"))
                out = true;
            else if (*v == "0" || Same(*v, "no") || Same(*v, "false") || Same(*v, "off"))
                out = false;
            else
                Error(key, *v, "not 0 or 1");
        }
    }

    // An empty `allowed` list takes any number that reads to its end.
    template <class T>
    void Number(const char* key, T& out, std::initializer_list<long long> allowed = {}) const
    {
        auto v = Text(key);
        if (!v)
            return;
        char* end = nullptr;
        // Base 0 takes the C prefixes: 0x10 reads as 16 and 010 as 8.
        const long long n = std::strtoll(v->c_str(), &end, 0);
        if (v->empty() || *end || (allowed.size() && std::find(allowed.begin(), allowed.end(), n) == allowed.end()))
            return Error(key, *v, "not a value it takes");
        out = T(n);
    }

    void Time(const char* key, Timecode& out) const
    {
        if (auto v = Text(key)) {
            // Read as NTSC because the port's standard may not be known yet: frames up to 29 pass,
            // and MakeDevice brings them into range for PAL.
            if (auto tc = ParseTimecode(*v, Standard::Ntsc))
                out = *tc;
            else
                Error(key, *v, "not a timecode hh:mm:ss:ff");
        }
    }

    template <class T>
    void Choice(const char* key, T& out, std::initializer_list<std::pair<const char*, T>> choices) const
    {
        auto v = Text(key);
        if (!v)
            return;
        for (const auto& [name, value] : choices)
            if (Same(*v, name)) {
                out = value;
                return;
            }
        Error(key, *v, "not one of the choices");
    }

    void Error(const char* key, const std::string& value, const char* why) const
    {
        if (errors_)
            errors_->push_back(std::string(section_) + "." + key + ": \"" + value + "\" is " + why);
    }

private:
    const win32::detail::IniFile& ini_;
    const char* section_;
    std::vector<std::string>* errors_;
};

void ReadDv(const SectionReader& r, DvPortSettings& s)
{
    // The device is read first, because the check of the transport further down depends on it.
    r.Choice<DeviceKind>("Device", s.device, {{"none", DeviceKind::None}, {"camera", DeviceKind::Camera}, {"deck", DeviceKind::Deck}});
    // The two special words are brought to one spelling, since MakeDevice compares them exactly.
    // An empty value means no tape, and anything else is kept as a path.
    if (auto tape = r.Text("Tape"))
        s.tape = Same(*tape, "generated") ? "generated" : Same(*tape, "none") || tape->empty() ? "none" : *tape;
    std::optional<Standard> standard = s.standard;
    if (r.Text("Standard")) {
        Standard value = Standard::Pal;
        r.Choice<Standard>("Standard", value, {{"PAL", Standard::Pal}, {"NTSC", Standard::Ntsc}});
        // Choice leaves `value` at PAL when the text is bad, so the text is compared again before
        // it is taken. A standard left unset follows the board.
        if (Same(*r.Text("Standard"), "PAL") || Same(*r.Text("Standard"), "NTSC"))
            standard = value;
    }
    s.standard = standard;
    r.Number("AudioRate", s.audioRate, {48000, 32000});
    r.Time("Timecode", s.start);
    r.Bool("DropFrame", s.dropFrame);
    if (r.Text("Length")) {
        Timecode length;
        r.Time("Length", length);
        // 00:00:00:00 counts zero frames and is refused as a length.
        if (FrameOfTimecode(length, Standard::Ntsc) > 0)
            s.length = length;
        else
            r.Error("Length", *r.Text("Length"), "not a length");
    }
    if (r.Text("Recorded")) {
        Timecode recorded;
        r.Time("Recorded", recorded);
        // Zero is allowed here, unlike for the length: the source then counts as blank from its
        // first frame.
        s.recorded = recorded;
    }
    // A deck stands in stop, play or pause when plugged in; a camera's recorder in stop, record
    // pause or record.
    r.Choice<Transport>("Transport", s.deck.transport,
                        {{"stop", Transport::Stop}, {"play", Transport::Play}, {"pause", Transport::Pause},
                         {"record", Transport::Record}, {"recordpause", Transport::RecordPause}});
    const bool recording = s.deck.transport == Transport::Record || s.deck.transport == Transport::RecordPause;
    if (recording && s.device != DeviceKind::Camera) {
        r.Error("Transport", *r.Text("Transport"), "a camera's state (the device is not a camera)");
        // The setting is noted as an error and the device plays instead.
        s.deck.transport = Transport::Play;
    }
    r.Choice<DvFormat>("Format", s.deck.format,
                       {{"SP", DvFormat::Sp}, {"LP", DvFormat::Lp}, {"DVCAM", DvFormat::Dvcam}, {"DVCPRO", DvFormat::Dvcpro}});
    r.Number("StepFrames", s.deck.stepFrames, {0, 1, 2});
    if (auto name = r.Text("Name"))
        s.name = *name;
}

// Makes one file name of the text: "My tape/1" becomes "My_tape_1". With slashes replaced, the
// recording stays directly in the tapes folder.
std::string SafeName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return name;
}

}  // namespace

// The base that the ini file is read over: without any settings there is a deck on the first port.
WorldSettings DefaultWorld()
{
    WorldSettings w;
    w.dv[0].device = DeviceKind::Deck;
    return w;
}

// Gives back a usable world whatever the text holds; the caller learns of bad values through
// `errors`, which may be null.
WorldSettings ReadWorldSettings(const win32::detail::IniFile& ini, std::vector<std::string>* errors)
{
    WorldSettings w = DefaultWorld();
    for (int i = 0; i < 3; ++i)
        ReadDv(SectionReader(ini, kDvSections[i], errors), w.dv[size_t(i)]);

    const SectionReader analog(ini, "Analog", errors);
    analog.Bool("Signal1", w.analog.signal[0]);
    analog.Bool("Signal2", w.analog.signal[1]);
    analog.Time("Timecode", w.analog.start);
    analog.Number("DigitalRate", w.analog.digitalRate, {0, 32000, 44100, 48000});

    Deck422Settings& d = w.deck422;
    // The section alone connects the deck. This must come before the key is read, so that
    // Connected=0 can still switch it off.
    d.connected = ini.HasSection("Deck422");
    const SectionReader deck(ini, "Deck422", errors);
    deck.Bool("Connected", d.connected);
    if (auto port = deck.Text("Port")) {
        // PortName serves as the check here; the port is stored as it was written.
        if (deck422::PortName(*port).empty())
            deck.Error("Port", *port, "not COM1: to COM7:");
        else
            d.port = *port;
    }
    deck.Choice<deck422::Protocol>("Protocol", d.protocol,
                                   {{"DECKIO_2.DLL", deck422::Protocol::Deckio}, {"DECKIO_2", deck422::Protocol::Deckio},
                                    {"DK422MII.DLL", deck422::Protocol::Mii}, {"DK422MII", deck422::Protocol::Mii},
                                    {"DK422AJD.DLL", deck422::Protocol::Ajd}, {"DK422AJD", deck422::Protocol::Ajd}});
    deck.Time("Timecode", d.start);
    if (deck.Text("Length")) {
        Timecode length;
        deck.Time("Length", length);
        if (FrameOfTimecode(length, Standard::Ntsc) > 0)
            d.length = length;
        else
            deck.Error("Length", *deck.Text("Length"), "not a length");
    }
    deck.Choice<Transport>("Transport", d.transport,
                           {{"stop", Transport::Stop}, {"play", Transport::Play}, {"pause", Transport::Pause}});
    deck.Number("UserBits", d.userBits);
    deck.Choice<Deck422Fault>("Fault", d.fault,
                              {{"none", Deck422Fault::None}, {"noanswer", Deck422Fault::NoAnswer}, {"status", Deck422Fault::Status}});

    const SectionReader monitor(ini, "Monitor", errors);
    monitor.Bool("Connected", w.monitor.connected);
    monitor.Number("KeepFrames", w.monitor.keepFrames);
    // 1 and 100 are taken; 0 and 101 are noted and replaced by the default.
    if (w.monitor.keepFrames < 1 || w.monitor.keepFrames > 100) {
        monitor.Error("KeepFrames", std::to_string(w.monitor.keepFrames), "not 1 to 100");
        w.monitor.keepFrames = MonitorSettings{}.keepFrames;
    }
    return w;
}

// The result tells whether the name belongs to the world, not whether the value is good: a bad
// value or an unknown key gives true with `error` filled. A good one gives true with `error` empty
// and the table's spelling, so "dv1.tape" comes back as DV1 and Tape.
bool CheckWorldSetting(std::string_view name, std::string_view value, std::string& section, std::string& key,
                       std::string& error, const std::string& root)
{
    error.clear();
    const size_t dot = name.find('.');
    // Without a dot the whole name is the section and the key is empty, which matches no key and
    // ends in the error below.
    const std::string_view s = name.substr(0, dot), k = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    for (const KeyList& list : Keys()) {
        if (!Same(s, list.section))
            continue;
        section = list.section;
        for (const char* known : list.keys)
            if (Same(k, known)) {
                key = known;
                std::vector<std::string> errors;
                // The value goes through the same reader as the real settings, as an ini text of
                // one key, so that the check and the later reading agree.
                ReadWorldSettings(win32::detail::IniFile::Parse("[" + section + "]\n" + key + "=" + std::string(value) + "\n"),
                                  &errors);
                if (!errors.empty()) {
                    error = errors.front();
                } else if (Same(key, "Tape") && !Same(value, "generated") && !Same(value, "none") && !value.empty()) {
                    std::filesystem::path path{std::string(value)};
                    // Relative paths start at the root, as in MakeDevice, so the file checked is
                    // the one opened later.
                    if (path.is_relative() && !root.empty())
                        path = std::filesystem::path(root) / path;
                    if (std::string why = NotATapeFile(path); !why.empty())
                        error = section + "." + key + ": " + why;
                }
                return true;
            }
        error = std::string(name) + ": no such key of the world";
        return true;
    }
    return false;
}

std::filesystem::path MonitorLogPath(const std::string& root) { return std::filesystem::path(root) / "monitor.log"; }
std::filesystem::path MonitorFramesPath(const std::string& root) { return std::filesystem::path(root) / "monitor.dv"; }
std::filesystem::path TapesFolder(const std::string& root) { return std::filesystem::path(root) / "tapes"; }

// Gives the last `lines` lines of the log, holding at most one more than that in memory while
// reading. A log that cannot be opened gives an empty text.
std::string MonitorReport(const std::string& root, size_t lines)
{
    std::ifstream in(MonitorLogPath(root));
    std::deque<std::string> last;
    for (std::string line; std::getline(in, line);) {
        last.push_back(line);
        if (last.size() > lines)
            last.pop_front();
    }
    std::string out;
    for (const std::string& line : last)
        out += line + "\n";
    return out;
}

// ---- World

World::World(boardsim::Board& board, const std::string& root, const WorldSettings& settings)
    : board_(board),
      root_(root),
      standard_(board.State().dvStandard == boardsim::VideoStandard::Pal ? Standard::Pal : Standard::Ntsc),
      analogStandard_(board.State().standard == boardsim::VideoStandard::Pal ? Standard::Pal : Standard::Ntsc),
      side_(std::make_unique<boardsim::DvSide>(board))
{
    side_->SetFrameHook([this] {
        // The lock is held through the tick, so PlugLocked cannot take the deck away in the middle
        // of it.
        std::lock_guard lock(deckMutex_);
        if (deck422_)
            deck422_->Tick();
    });
    // Everything is plugged here whatever the settings: a comparison with the still untouched
    // settings_ would skip each part that equals its default.
    Plug(settings, true);
    board_.SetStandardObserver([this] { FollowBoard(); });
}

World::~World()
{
    // The observer and the frame hook both hold `this`. The observer is cut off before side_ goes,
    // because FollowBoard plugs devices into side_; side_ goes before the deck and the mutex that
    // its hook uses.
    board_.SetStandardObserver(nullptr);
    side_.reset();
}

// The constructor has already plugged the devices by now, so problems from that time do not reach
// the sink; they are found through Problems().
void World::SetProblemSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(mutex_);
    problemSink_ = std::move(sink);
}

void World::Apply(const WorldSettings& settings) { Plug(settings, false); }

void World::Plug(const WorldSettings& next, bool all)
{
    std::lock_guard applying(applyMutex_);
    PlugLocked(next, all, all);
}

// The devices that follow the board are made again in its new standard: the DV devices and the
// RS-422 deck in the DV side's, the analog source in the video clock's. Those of a standard of
// their own are plugged in again so that their mismatch is found again. The monitor stays.
void World::FollowBoard()
{
    const boardsim::BoardState state = board_.State();
    auto of = [](boardsim::VideoStandard v) { return v == boardsim::VideoStandard::Pal ? Standard::Pal : Standard::Ntsc; };
    std::lock_guard applying(applyMutex_);
    WorldSettings settings;
    {
        std::lock_guard lock(mutex_);
        // When neither standard has changed, the devices stay as they are.
        if (of(state.dvStandard) == standard_ && of(state.standard) == analogStandard_)
            return;
        standard_ = of(state.dvStandard);
        analogStandard_ = of(state.standard);
        // Copied so that mutex_ is free again before PlugLocked, which takes it itself.
        settings = settings_;
    }
    // The settings are the same as before, so without `all` the comparison would find nothing to
    // do.
    PlugLocked(settings, true, false);
}

Standard World::BoardStandard() const
{
    std::lock_guard lock(mutex_);
    return standard_;
}

// The caller holds applyMutex_ and must not hold mutex_ or deckMutex_, which are taken in here.
void World::PlugLocked(const WorldSettings& next, bool all, bool monitorToo)
{
    WorldSettings last;
    {
        std::lock_guard lock(mutex_);
        last = settings_;
        // Problems are dropped when everything is made again. After a partial change the earlier
        // ones stay listed.
        if (all)
            problems_.clear();
    }
    for (int i = 0; i < 3; ++i) {
        const DvPortSettings& now = next.dv[size_t(i)];
        if (!all && now == last.dv[size_t(i)])
            continue;
        // A camera whose recorder state alone changed stays plugged in, its picture running on.
        DvPortSettings sameState = last.dv[size_t(i)];
        // The last settings with the new transport put in: if they now equal the new ones, nothing
        // else has changed. A camera going from stop to record passes this test; one whose audio
        // rate changes too does not.
        sameState.deck.transport = now.deck.transport;
        if (!all && now.device == DeviceKind::Camera && sameState == now)
            if (std::shared_ptr<DvDevice> camera = Device(i + 1); camera && SetCameraState(*camera, now.deck.transport))
                continue;
        // Reached also when SetCameraState refuses the state: the camera is then made anew.
        PlugDv(i + 1, MakeDevice(i + 1, now));
    }
    if (all || !(next.analog == last.analog)) {
        auto analog = std::make_shared<AnalogSource>(next.analog, analogStandard_);
        side_->SetAnalogSource(analog);
        std::lock_guard lock(mutex_);
        analog_ = analog;
    }
    if (monitorToo || !(next.monitor == last.monitor)) {
        auto monitor = std::make_shared<Monitor>(next.monitor, MonitorLogPath(root_), MonitorFramesPath(root_));
        for (const std::string& problem : monitor->Problems())
            Problem("Monitor: " + problem);
        side_->SetMonitor(monitor);
        std::lock_guard lock(mutex_);
        monitor_ = monitor;
    }
    if (all || !(next.deck422 == last.deck422)) {
        std::shared_ptr<Deck422> deck;
        {
            std::lock_guard lock(deckMutex_);
            deck = std::move(deck422_);  // the old deck gives up its port first
        }
        // Done outside deckMutex_, so that the frame hook need not wait for the deck to be taken
        // down. A caller that still holds the pointer from RemoteDeck keeps the old deck alive
        // beyond this point.
        deck.reset();
        if (next.deck422.connected) {
            Deck422Settings s = next.deck422;
            // The deck has no standard of its own; it takes that of the board's DV side.
            s.standard = standard_;
            deck = std::make_shared<Deck422>(s, root_);
            // A deck that does not serve its port is reported but kept, so RemoteDeck still
            // returns it.
            if (!deck->Serving())
                Problem("Deck422: port " + s.port + " cannot be served (another board of this root serves it)");
        }
        std::lock_guard lock(deckMutex_);
        deck422_ = std::move(deck);
    }
    std::lock_guard lock(mutex_);
    // Stored last, since the code above compares against the old settings. What was asked for is
    // kept even if a device could not be made: applying the same settings again does not retry a
    // tape that failed to open.
    settings_ = next;
}

void World::Problem(const std::string& text)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(mutex_);
        problems_.push_back(text);
        // The sink is copied and called after mutex_ is released, so it may call Problems(). It
        // must not call Apply: plugging reports problems with applyMutex_ held, and Apply would
        // wait for that lock for ever.
        sink = problemSink_;
    }
    if (sink)
        sink(text);
}

std::shared_ptr<DvDevice> World::MakeDevice(int dv, const DvPortSettings& s)
{
    const std::string slot = kDvSections[dv - 1];
    // standard_ is read without mutex_ here: after construction it changes only in FollowBoard,
    // under the applyMutex_ that is held during plugging.
    const Standard standard = s.standard.value_or(standard_);
    GeneratedTapeSettings g;
    g.standard = standard;
    g.audioRate = s.audioRate;
    g.dropFrame = s.dropFrame && standard == Standard::Ntsc;
    g.start = s.start;
    // The DropFrame setting decides, not a semicolon in the start timecode.
    g.start.dropFrame = g.dropFrame;
    // Brings a start that was read as NTSC into PAL's range: 01:00:00:27 becomes 01:00:00:24.
    g.start.frames = std::min(g.start.frames, FramesPerSecond(standard) - 1);
    g.frames = LengthInFrames(s.length, standard, g.dropFrame);
    if (standard != standard_)
        Problem(slot + ": the device sends " + (standard == Standard::Pal ? "PAL" : "NTSC") +
                " frames, which the board does not take in its standard");

    switch (s.device) {
    case DeviceKind::None:
        // Null stands for an empty port through PlugDv, Device and StatusText.
        return nullptr;
    case DeviceKind::Camera:
        return MakeCamera(g, s.deck.transport);
    case DeviceKind::Deck:
        break;
    }
    if (s.tape == "none")
        return MakeDeck(nullptr, s.deck);
    std::unique_ptr<TapeSource> source;
    std::string name = s.name;
    if (s.tape == "generated") {
        source = MakeGeneratedTape(g);
        if (name.empty())
            name = slot + "-generated";
    } else {
        std::filesystem::path path(s.tape);
        if (path.is_relative())
            path = std::filesystem::path(root_) / path;
        std::string error;
        source = OpenDvFile(path, &error);
        if (!source) {
            // A tape that does not open costs the tape and not the device: the deck is still
            // plugged in, and the reason is listed.
            Problem(slot + ": " + error + "; the deck stands without a tape");
            return MakeDeck(nullptr, s.deck);
        }
        if (source->standard() != standard_)
            Problem(slot + ": the tape is " + (source->standard() == Standard::Pal ? "PAL" : "NTSC") +
                    ", which the board does not take in its standard");
        // The port goes into the default name, so that the same file in two ports gets two
        // recordings: a tape x.dv in DV2 records into DV2-x.dv.
        if (name.empty())
            name = slot + "-" + path.stem().string();
    }
    // Without the setting every frame of the source counts as recorded, since Tape compares
    // positions with this number.
    int64_t recorded = std::numeric_limits<int64_t>::max();
    if (s.recorded) {
        Timecode tc = *s.recorded;
        tc.dropFrame = g.dropFrame;
        // Counted in the standard of the tape itself, which for a file may differ from the port's.
        // On NTSC, ten minutes are 17982 frames with DropFrame and 18000 without.
        recorded = FrameOfTimecode(tc, source->standard());
    }
    // The file depends on the name alone, so a deck made again under the same name finds its
    // earlier recordings: Tape opens an existing file at once.
    auto tape = std::make_unique<Tape>(std::move(source), TapesFolder(root_) / (SafeName(name) + ".dv"), recorded);
    return MakeDeck(std::move(tape), s.deck);
}

// DV1 is on connector A, DV2 on B and on the input box's D, DV3 on C.
void World::PlugDv(int dv, std::shared_ptr<DvDevice> device)
{
    static constexpr unsigned kConnectors[3] = {0, 1, 2};
    side_->Connect(kConnectors[dv - 1], device);
    if (dv == 2)
        side_->Connect(3, device);
    std::lock_guard lock(mutex_);
    // The pointer is moved last, as the connections above still need it.
    devices_[size_t(dv - 1)] = std::move(device);
}

std::string World::StatusText() const
{
    std::ostringstream out;
    WorldSettings s;
    std::vector<std::string> problems;
    std::array<std::shared_ptr<DvDevice>, 3> devices;
    std::shared_ptr<Monitor> monitor;
    {
        // The state is copied under the lock and described after it, so that a slow description
        // does not hold up the others who need mutex_.
        std::lock_guard lock(mutex_);
        s = settings_;
        problems = problems_;
        devices = devices_;
        monitor = monitor_;
    }
    for (int i = 0; i < 3; ++i)
        out << "world " << kDvSections[i] << ": " << (devices[size_t(i)] ? devices[size_t(i)]->Describe() : "nothing") << "\n";
    out << "world analog: signal " << (s.analog.signal[0] ? "on" : "off") << " / " << (s.analog.signal[1] ? "on" : "off")
        << ", digital audio input " << (s.analog.digitalRate ? std::to_string(s.analog.digitalRate) + " Hz" : "none") << "\n";
    // RemoteDeck takes deckMutex_, here with mutex_ already released, so the two locks are not
    // nested.
    if (std::shared_ptr<Deck422> deck = RemoteDeck()) {
        const Deck422State d = deck->State();
        out << "world deck422: on " << s.deck422.port << ", transport " << int(d.transport) << ", timecode "
            << FormatTimecode(d.timecode) << ", " << d.requests << " requests\n";
    }
    if (monitor)
        out << "world monitor: " << monitor->Shown() << " frames shown, log " << MonitorLogPath(root_).string() << "\n";
    for (const std::string& p : problems)
        out << "world problem: " << p << "\n";
    return side_->StatusText() + out.str();
}

std::vector<std::string> World::Problems() const
{
    std::lock_guard lock(mutex_);
    return problems_;
}

std::shared_ptr<Monitor> World::monitor() const
{
    std::lock_guard lock(mutex_);
    return monitor_;
}

// Ports count from 1; other numbers give null, as an empty port does. The shared pointer keeps the
// device alive for the caller even if the port is plugged anew meanwhile.
std::shared_ptr<DvDevice> World::Device(int dv) const
{
    std::lock_guard lock(mutex_);
    return dv >= 1 && dv <= 3 ? devices_[size_t(dv - 1)] : nullptr;
}

std::shared_ptr<AnalogSource> World::Analog() const
{
    std::lock_guard lock(mutex_);
    return analog_;
}

std::shared_ptr<Deck422> World::RemoteDeck() const
{
    // The deck is guarded by deckMutex_ and not mutex_, so this call may wait for a tick of the
    // frame hook to finish.
    std::lock_guard lock(deckMutex_);
    return deck422_;
}

}  // namespace dvworld
