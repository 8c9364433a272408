// The test hooks for starting programs: redirections and the record of starts, kept as two
// small files of the machine root so that every process of the machine sees them.
#include <win32test/programs.h>
#include <win32x/machine.h>
#include <win32x/process.h>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace win32::detail;

std::string RedirectPath() { return MachineRoot() + "/programs.redirect"; }
std::string StartLogPath() { return MachineRoot() + "/programs.log"; }

// Fields are tab-separated, records end with a newline; the three characters are escaped.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::vector<std::string>> ReadRecords(const std::string& path)
{
    std::vector<std::vector<std::string>> records;
    std::string text;
    DWORD error = 0;
    if (::access(path.c_str(), F_OK) != 0 || !ReadRootFile(path, text, error))
        return records;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;  // a record being written
        std::vector<std::string> fields;
        std::string line = text.substr(start, end - start);
        size_t f = 0;
        for (;;) {
            size_t tab = line.find('\t', f);
            fields.push_back(Unescape(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f)));
            if (tab == std::string::npos)
                break;
            f = tab + 1;
        }
        records.push_back(std::move(fields));
        start = end + 1;
    }
    return records;
}

bool AppendRecord(const std::string& path, const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\t" : "") + Escape(fields[i]);
    line += '\n';
    int fd = OpenRootFile(path, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0)
        return false;
    ::flock(fd, LOCK_EX);  // one whole record per writer
    size_t done = 0;
    bool ok = true;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

// "C:\x\zunvideo.exe" -> "zunvideo": the name compared with the redirections.
std::string BareName(const std::string& windowsName)
{
    std::string name = windowsName;
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

}  // namespace

namespace win32::detail {

bool RedirectedProgram(const std::string& windowsName, std::string& linuxPath)
{
    std::string name = BareName(windowsName);
    if (name.empty())
        return false;
    bool found = false;
    for (const auto& r : ReadRecords(RedirectPath())) {
        if (r.size() == 2 && strcasecmp(BareName(r[0]).c_str(), name.c_str()) == 0) {
            found = !r[1].empty();  // the latest line for a name holds
            linuxPath = r[1];
        }
    }
    return found;
}

void NoteProgramStart(const std::string& program, const std::string& commandLine, const std::string& linuxPath,
                      bool started)
{
    AppendRecord(StartLogPath(), {program, commandLine, linuxPath, started ? "1" : "0"});
}

std::string ProgramOfCommandLine(const std::string& commandLine)
{
    size_t i = commandLine.find_first_not_of(" \t");
    if (i == std::string::npos)
        return "";
    if (commandLine[i] == '"') {
        size_t close = commandLine.find('"', i + 1);
        return commandLine.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    }
    size_t end = commandLine.find_first_of(" \t", i);
    return commandLine.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

}  // namespace win32::detail

namespace win32test {

bool RedirectProgram(const std::string& name, const std::string& standIn)
{
    return AppendRecord(RedirectPath(), {name, standIn});
}

std::vector<ProgramStart> StartedPrograms()
{
    std::vector<ProgramStart> starts;
    for (const auto& r : ReadRecords(StartLogPath())) {
        if (r.size() != 4)
            continue;
        starts.push_back({r[0], r[1], r[2], r[3] == "1"});
    }
    return starts;
}

void ClearStartedPrograms()
{
    ::unlink(StartLogPath().c_str());
}

}  // namespace win32test
