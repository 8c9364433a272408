// The preprocessor and the tokenizer of resource scripts.
#include "rescomp.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace rescomp {
// Reads in binary, so line ends and a byte order mark arrive untouched for RunFile and SplitLines
// to handle. The location is the place that asked for the file, such as an #include line, because
// an unreadable file has no line of its own to report.
std::string ReadWholeFile(const std::string& path, const Location& where)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(where, "cannot read " + path);
    std::stringstream ss;
    // An empty file inserts nothing, which sets the fail bit of ss, yet str() still returns the
    // empty text, so an empty file is no error.
    ss << in.rdbuf();
    return ss.str();
}

// The lead byte tells how many continuation bytes (10xxxxxx) follow: C3 A9 starts with C3, so one
// more byte is checked and i moves on by 2. badOffset may be null; it is set only on failure, to
// the start of the bad sequence.
bool ValidUtf8(const std::string& s, size_t* badOffset)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // C0 and C1 could only begin overlong forms of ASCII characters, so two-byte sequences
        // start at C2. The length test keeps the loop below inside s when the text breaks off
        // within a sequence.
        bool ok = extra >= 0 && !(extra == 1 && c < 0xC2) && i + extra < s.size() + (extra ? 0 : 1);
        for (int k = 1; ok && k <= extra; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!ok) {
            if (badOffset)
                *badOffset = i;
            return false;
        }
        i += extra + 1;
    }
    return true;
}

namespace {

// A script itself runs at depth 0, so 64 files can be nested below it. A file that includes itself
// without a guard is stopped here instead of using up the stack.
constexpr int kMaxIncludeDepth = 64;
// A macro inside its own expansion is already stopped by the active set of Expand, so this bounds
// long chains of different macros and deeply nested arguments.
constexpr int kMaxExpansionDepth = 256;

// The ranges are spelled out so that the locale has no say, and bytes of UTF-8 sequences do not
// match.
bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Only s is lowered for the comparison, so the suffix must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// Where the first byte that is not UTF-8 lies (1-based line), or 0.
int FirstBadUtf8Line(const std::string& text)
{
    size_t bad = 0;
    if (ValidUtf8(text, &bad))
        return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(bad), '\n'));
}

// Skips blanks from i and takes the identifier there (empty when there is none).
std::string TakeIdentifier(const std::string& text, size_t& i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // The first character may also be a digit here, which is why #define checks it with
    // IsIdentStart afterwards.
    size_t s = i;
    while (i < text.size() && IsIdentChar(text[i]))
        ++i;
    return text.substr(s, i - s);
}

struct LogicalLine {
    std::string text;
    int line;
};

// Joins continued lines and blanks out comments; each logical line keeps the number of the
// physical line it starts on.
std::vector<LogicalLine> SplitLines(const std::string& raw, const std::string& file)
{
    std::vector<LogicalLine> lines;
    std::string cur;
    int curLine = 1, line = 1;
    bool inBlock = false;
    char quote = 0;
    int blockStart = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        // Drops the \r of a Windows line end, so the steps below can look for \n alone.
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        // Tested ahead of strings and block comments, so both can run on over a joined line. line
        // still goes up, or later messages would name lines too early.
        if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '\n' || (raw[i + 1] == '\r' && i + 2 < raw.size() && raw[i + 2] == '\n'))) {
            i += raw[i + 1] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        if (c == '\n') {
            ++line;
            // Inside a block comment a newline ends no entry, so the text after the comment joins
            // the text before it, under the number of the line where that entry began.
            if (inBlock)
                continue;
            quote = 0;  // an unterminated string ends with its line; the tokenizer reports it
            lines.push_back({cur, curLine});
            cur.clear();
            curLine = line;
            continue;
        }
        if (inBlock) {
            if (c == '*' && i + 1 < raw.size() && raw[i + 1] == '/') {
                inBlock = false;
                ++i;
                cur += ' ';
            }
            continue;
        }
        if (quote) {
            cur += c;
            // The character after a backslash is copied unchecked, so \" does not end the string.
            // A doubled quote needs no care here: the first closes the string, the second opens
            // another, and both stay in the text for Tokenize.
            if (c == '\\' && i + 1 < raw.size() && raw[i + 1] != '\n') {
                cur += raw[++i];
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
            continue;
        }
        if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '/') {
            // Stops in front of the newline, so the main loop still ends the entry and counts the
            // line.
            while (i + 1 < raw.size() && raw[i + 1] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '*') {
            inBlock = true;
            blockStart = line;
            ++i;
            continue;
        }
        cur += c;
    }
    // Names the line where the comment was opened, since the end of the file would say nothing
    // about its cause.
    if (inBlock)
        throw CompileError({file, blockStart}, "comment is not closed");
    // Keeps a last line that has no newline after it.
    if (!cur.empty())
        lines.push_back({cur, curLine});
    return lines;
}

// Decodes one escape after a backslash at text[i] (i points after the backslash).
uint32_t DecodeEscape(const std::string& text, size_t& i, const Location& where)
{
    if (i >= text.size())
        throw CompileError(where, "string ends with a backslash");
    char c = text[i++];
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case '\\': return '\\';
    case '"': return '"';
    case '\'': return '\'';
    case '?': return '?';
    case 'x': case 'X': {
        // At most two hex digits: "\x0CTavik" is a 12 and the text, whatever letters follow.
        uint32_t v = 0;
        int n = 0;
        while (n < 2 && i < text.size() && isxdigit(static_cast<unsigned char>(text[i]))) {
            char d = text[i++];
            v = v * 16 + (d <= '9' ? d - '0' : (tolower(d) - 'a' + 10));
            ++n;
        }
        if (!n)
            throw CompileError(where, "\\x without hex digits");
        return v;
    }
    default:
        if (c >= '0' && c <= '7') {
            uint32_t v = static_cast<uint32_t>(c - '0');
            int n = 1;
            // Takes up to three digits: "\101" gives (1 * 8 + 0) * 8 + 1 = 65, and in "\1012" the
            // 2 is an ordinary character again. Three digits can reach \777, which is 511 and does
            // not fit a byte, hence the check below.
            while (n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                v = v * 8 + static_cast<uint32_t>(text[i++] - '0');
                ++n;
            }
            if (v > 0xFF)
                throw CompileError(where, "octal escape above \\377");
            return v;
        }
        throw CompileError(where, std::string("unknown escape \\") + c);
    }
}

}  // namespace

// RC_INVOKED is the usual macro by which Windows headers know that a resource compiler reads them.
// Defined here, it is in place before the first script runs.
Preprocessor::Preprocessor(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs))
{
    Define("RC_INVOKED", "1");
}

// The value becomes tokens at once, so one that cannot be split, such as an unclosed string,
// throws here with "<command line>" as its place. An empty value gives a macro that expands to
// nothing, and a later definition of the same name replaces this one.
void Preprocessor::Define(const std::string& name, const std::string& value)
{
    Macro m;
    m.body = Tokenize(value, {"<command line>", 0});
    macros_[name] = std::move(m);
}

// Splits text that belongs to one place in the source, so each token gets the same location. No
// token runs past the end of the text, which is why an open string or character constant is an
// error here.
std::vector<Token> Preprocessor::Tokenize(const std::string& text, const Location& where)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        t.where = where;
        // Only an L or u that touches the quote makes a wide string. Otherwise the letter falls
        // through to the identifiers, so L "x" with a blank is a name and a plain string.
        bool wide = (c == 'L' || c == 'u') && i + 1 < text.size() && text[i + 1] == '"';
        if (c == '"' || wide) {
            if (wide)
                ++i;
            ++i;
            std::string bytes;
            for (;;) {
                if (i >= text.size())
                    throw CompileError(where, "string is not closed on its line");
                char d = text[i];
                if (d == '"') {
                    // A doubled quote inside a string stands for one quote.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        bytes += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (d == '\\') {
                    ++i;
                    uint32_t v = DecodeEscape(text, i, where);
                    // An escape adds one raw byte, while other characters keep the UTF-8 bytes of
                    // the script: "\xC3\xA9" and a typed é leave the same two bytes in the token.
                    bytes += static_cast<char>(v);
                    continue;
                }
                bytes += d;
                ++i;
            }
            t.kind = wide ? TokenKind::WideString : TokenKind::String;
            t.text = std::move(bytes);
            out.push_back(std::move(t));
            continue;
        }
        if (c == '\'') {
            ++i;
            int64_t v = 0;
            int n = 0;
            while (i < text.size() && text[i] != '\'') {
                uint32_t ch;
                if (text[i] == '\\') {
                    ++i;
                    ch = DecodeEscape(text, i, where);
                } else {
                    ch = static_cast<unsigned char>(text[i++]);
                    if (ch >= 0x80)
                        throw CompileError(where, "character constants take ASCII characters only");
                }
                // The first character ends up in the highest byte: 'AB' is 0x41 * 256 + 0x42 =
                // 16706. The limit of four characters below keeps an accepted value within 32
                // bits.
                v = (v << 8) | ch;
                ++n;
            }
            if (i >= text.size())
                throw CompileError(where, "character constant is not closed");
            ++i;
            if (n == 0 || n > 4)
                throw CompileError(where, "character constant of " + std::to_string(n) + " characters");
            t.kind = TokenKind::CharConst;
            t.value = v;
            t.charCount = n;
            out.push_back(std::move(t));
            continue;
        }
        if (IsIdentStart(c)) {
            size_t s = i;
            while (i < text.size() && IsIdentChar(text[i]))
                ++i;
            t.kind = TokenKind::Identifier;
            t.text = text.substr(s, i - s);
            out.push_back(std::move(t));
            continue;
        }
        if (c >= '0' && c <= '9') {
            size_t s = i;
            uint64_t v = 0;
            bool overflow = false;
            // The test comes before the step, because v * base + d fits in 64 bits only if v is at
            // most (UINT64_MAX - d) / base. The error waits until the number has been read to its
            // end, so that the message can show it whole.
            auto add = [&](uint64_t base, uint64_t d) {
                if (v > (UINT64_MAX - d) / base)
                    overflow = true;
                v = v * base + d;
            };
            if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                i += 2;
                size_t digits = i;
                while (i < text.size() && isxdigit(static_cast<unsigned char>(text[i]))) {
                    char d = text[i++];
                    add(16, d <= '9' ? d - '0' : (tolower(d) - 'a' + 10));
                }
                if (i == digits)
                    throw CompileError(where, "0x without hex digits");
            } else if (c == '0') {
                // A leading 0 means octal, as in C: 017 is 15, and 08 is refused instead of being
                // read as decimal. A plain 0 takes this way too.
                while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                    if (text[i] > '7')
                        throw CompileError(where, "bad digit in octal number " + text.substr(s, i - s + 1));
                    add(8, static_cast<uint64_t>(text[i++] - '0'));
                }
            } else {
                while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                    add(10, static_cast<uint64_t>(text[i++] - '0'));
            }
            // A u or U is accepted and dropped. An L is kept as isLong, which EvaluateExpression
            // can report to its caller.
            while (i < text.size() && strchr("uUlL", text[i])) {
                if (text[i] == 'l' || text[i] == 'L')
                    t.isLong = true;
                ++i;
            }
            // Refuses a letter stuck to a number, as in 12ab, which would otherwise fall apart
            // into a number and a name.
            if (i < text.size() && IsIdentChar(text[i]))
                throw CompileError(where, "bad number " + text.substr(s, i - s + 1));
            if (overflow)
                throw CompileError(where, "number too large: " + text.substr(s, i - s));
            t.kind = TokenKind::Number;
            // Values from 2^63 up turn negative in int64_t: 0xFFFFFFFFFFFFFFFF becomes -1.
            t.value = static_cast<int64_t>(v);
            t.text = text.substr(s, i - s);
            out.push_back(std::move(t));
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            throw CompileError(where, "text outside a string must be ASCII");
        static const char* const kTwo[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "##"};
        t.kind = TokenKind::Punct;
        t.text = std::string(1, c);
        // The entries are all two characters long, so at most one can match and their order does
        // not matter. Any other ASCII character becomes a token of its own, and refusing a stray
        // one is left to whoever reads the tokens.
        for (const char* two : kTwo)
            if (text.compare(i, 2, two) == 0)
                t.text = two;
        i += t.text.size();
        out.push_back(std::move(t));
    }
    return out;
}

// Appends the expansion of in to out. active holds the names being expanded at the moment and is
// shared with the nested calls, so a macro cannot expand within itself: with "#define A A + 1", A
// gives A + 1, and the A in the result is left alone.
void Preprocessor::Expand(const std::vector<Token>& in, std::vector<Token>& out, std::set<std::string>& active, int depth)
{
    if (depth > kMaxExpansionDepth)
        throw CompileError(in.empty() ? Location{} : in.front().where, "macro expansion too deep");
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.kind != TokenKind::Identifier || t.noExpand) {
            out.push_back(t);
            continue;
        }
        auto it = macros_.find(t.text);
        if (it == macros_.end()) {
            out.push_back(t);
            continue;
        }
        if (active.count(t.text)) {
            Token n = t;
            // The mark travels with the token, so a later scan does not expand it either, even
            // when the name has left active by then.
            n.noExpand = true;
            out.push_back(std::move(n));
            continue;
        }
        const Macro& m = it->second;
        std::vector<Token> replaced;
        if (m.function) {
            if (i + 1 >= in.size() || in[i + 1].kind != TokenKind::Punct || in[i + 1].text != "(") {
                out.push_back(t);  // the name of a function macro without arguments stays
                continue;
            }
            // Starts with one empty argument and adds another at each comma outside nested
            // parentheses: F(a, (b, c)) has two, a and (b, c). The loop leaves j at the closing
            // parenthesis.
            std::vector<std::vector<Token>> args(1);
            int level = 0;
            size_t j = i + 2;
            for (;; ++j) {
                if (j >= in.size())
                    throw CompileError(t.where, "arguments of macro " + t.text + " are not closed on the line");
                const Token& a = in[j];
                if (a.kind == TokenKind::Punct && a.text == "(")
                    ++level;
                else if (a.kind == TokenKind::Punct && a.text == ")") {
                    if (level == 0)
                        break;
                    --level;
                } else if (a.kind == TokenKind::Punct && a.text == "," && level == 0) {
                    args.emplace_back();
                    continue;
                }
                args.back().push_back(a);
            }
            // For a macro without parameters, F() must count as no argument, not as one empty one.
            // With one parameter the empty argument stays and is what the macro gets.
            if (args.size() == 1 && args[0].empty() && m.params.empty())
                args.clear();
            if (args.size() != m.params.size())
                throw CompileError(t.where, "macro " + t.text + " takes " + std::to_string(m.params.size()) +
                                                " arguments, not " + std::to_string(args.size()));
            // Arguments are expanded on their own before they enter the body. The macro's name is
            // not yet added to active at this point, so the inner call in F(F(1)) is expanded too.
            std::vector<std::vector<Token>> expandedArgs;
            for (auto& a : args) {
                std::vector<Token> e;
                Expand(a, e, active, depth + 1);
                expandedArgs.push_back(std::move(e));
            }
            for (const Token& b : m.body) {
                auto p = b.kind == TokenKind::Identifier ? std::find(m.params.begin(), m.params.end(), b.text) : m.params.end();
                if (p != m.params.end()) {
                    const auto& arg = expandedArgs[static_cast<size_t>(p - m.params.begin())];
                    replaced.insert(replaced.end(), arg.begin(), arg.end());
                } else {
                    replaced.push_back(b);
                }
            }
            // Leaves i at the closing parenthesis; the loop then goes on with the token after it.
            i = j;
        } else {
            replaced = m.body;
        }
        // Gives the tokens the place of use, so a later message names the line that used the macro
        // and not the one that defined it.
        for (Token& r : replaced)
            r.where = t.where;
        // The result is scanned again because the body may name other macros. The name is blocked
        // for this scan only; without the erase, a second use on the same line would stay
        // unexpanded.
        active.insert(t.text);
        Expand(replaced, out, active, depth + 1);
        active.erase(t.text);
    }
}

// A quoted name is looked for first in the folder of the file that names it, then in the -I
// folders in their order; an angled name only in the -I folders. The first regular file wins.
// Backslashes count as folder separators, so Windows paths work on other systems.
std::optional<std::string> Preprocessor::ResolveInclude(const std::string& name, bool angled, const std::string& fromFile)
{
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    std::vector<std::string> dirs;
    if (!angled)
        dirs.push_back(fs::path(fromFile).parent_path().string());
    dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
    // An absolute name is tried only as it stands, which the empty folder stands for in the loop
    // below.
    if (fs::path(n).is_absolute())
        dirs = {""};
    for (const std::string& d : dirs) {
        fs::path p = d.empty() ? fs::path(n) : fs::path(d) / n;
        std::error_code ec;
        // The canonical form gives one file one path, however it was spelled. onceFiles_ and
        // filesRead_ compare such strings, and two spellings would count as two files.
        if (fs::is_regular_file(p, ec))
            return fs::weakly_canonical(p, ec).string();
    }
    return std::nullopt;
}

// Searches as for a quoted #include, but throws when nothing is found. The path is recorded
// although the file is not opened here, so that FilesRead lists it for the dependency file.
std::string Preprocessor::FindFile(const std::string& name, const std::string& fromFile, const Location& where)
{
    auto found = ResolveInclude(name, false, fromFile);
    if (!found)
        throw CompileError(where, "cannot find file \"" + name + "\"");
    filesRead_.insert(*found);
    return *found;
}

int64_t Preprocessor::EvaluateCondition(const std::string& rawText, const Location& where, const std::string& fromFile)
{
    // __has_include(<name>) and __has_include("name") before tokens are made of the name.
    std::string text = rawText;
    // Each round turns one use into 1 or 0, so the search can start from the beginning again and
    // still comes to an end. The blanks keep the digit from joining its neighbours. An argument
    // that is neither <name> nor "name" counts as not found.
    for (size_t at; (at = text.find("__has_include")) != std::string::npos;) {
        size_t open = text.find('(', at);
        size_t close = open == std::string::npos ? open : text.find(')', open);
        if (close == std::string::npos)
            throw CompileError(where, "bad __has_include");
        std::string arg = text.substr(open + 1, close - open - 1);
        arg.erase(0, arg.find_first_not_of(" \t"));
        arg.erase(arg.find_last_not_of(" \t") + 1);
        bool found = false;
        if (arg.size() >= 2 && ((arg.front() == '<' && arg.back() == '>') || (arg.front() == '"' && arg.back() == '"')))
            found = ResolveInclude(arg.substr(1, arg.size() - 2), arg.front() == '<', fromFile).has_value();
        text.replace(at, close - at + 1, found ? " 1 " : " 0 ");
    }
    std::vector<Token> tokens = Tokenize(text, where), resolved;
    // defined is answered before Expand runs, because Expand would replace the very name asked
    // about: with "#define X 5", "defined X" would turn into "defined 5". Both forms, with and
    // without parentheses, become a single number token.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Identifier && tokens[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < tokens.size() && tokens[j].text == "(";
            if (paren)
                ++j;
            if (j >= tokens.size() || tokens[j].kind != TokenKind::Identifier)
                throw CompileError(where, "defined without a name");
            Token n;
            n.kind = TokenKind::Number;
            n.value = macros_.count(tokens[j].text) ? 1 : 0;
            n.where = where;
            if (paren && (++j >= tokens.size() || tokens[j].text != ")"))
                throw CompileError(where, "defined( without )");
            resolved.push_back(n);
            i = j;
        } else {
            resolved.push_back(tokens[i]);
        }
    }
    std::vector<Token> expanded;
    std::set<std::string> active;
    Expand(resolved, expanded, active, 0);
    if (expanded.empty())
        throw CompileError(where, "#if without an expression");
    size_t pos = 0;
    // Names that are still left after expansion count as 0, as in C. The evaluator stops at the
    // first token it cannot use, so the check of pos is what refuses "#if 1 2".
    int64_t v = EvaluateExpression(expanded, pos, true);
    if (pos != expanded.size())
        throw CompileError(where, "unexpected '" + expanded[pos].text + "' in #if");
    return v;
}

// conds is the stack of open conditionals of one file, innermost last, and its top decides whether
// the current line counts. Conditionals are followed in skipped text too, or an inner #endif would
// close an outer #if; other directives are dropped there.
void Preprocessor::Directive(const std::string& text, const Location& where, bool header, std::vector<Conditional>& conds,
                             std::vector<Token>& out, int depth)
{
    size_t i = text.find('#') + 1;
    std::string name = TakeIdentifier(text, i);
    std::string rest = text.substr(i);
    bool active = conds.empty() || conds.back().active;

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool v = false;
        // In skipped text the condition is not looked at, so one that would throw does no harm.
        // The entry is pushed all the same, to match its #endif.
        if (active) {
            if (name == "if") {
                v = EvaluateCondition(rest, where, where.file) != 0;
            } else {
                auto toks = Tokenize(rest, where);
                if (toks.size() != 1 || toks[0].kind != TokenKind::Identifier)
                    throw CompileError(where, "#" + name + " takes one name");
                v = macros_.count(toks[0].text) == (name == "ifdef" ? 1u : 0u);
            }
        }
        // Besides its own state the entry remembers whether the text around it counts, so that a
        // later #else cannot switch on a branch inside skipped text.
        conds.push_back({active && v, v, active, false, where});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conds.empty())
            throw CompileError(where, "#" + name + " without #if");
        Conditional& c = conds.back();
        if (name == "endif") {
            conds.pop_back();
            return;
        }
        if (c.seenElse)
            throw CompileError(where, "#" + name + " after #else");
        if (name == "else") {
            c.seenElse = true;
            // Runs only if no earlier branch did.
            c.active = c.parentActive && !c.taken;
            c.taken = true;
        } else {
            // taken ends the choice: after "#if 0", a first "#elif 1" becomes active and sets it,
            // and a second "#elif 1" or an #else stays off. The order of the && matters, as the
            // condition is not evaluated once a branch was taken or when the surrounding text is
            // skipped.
            bool v = c.parentActive && !c.taken && EvaluateCondition(rest, where, where.file) != 0;
            c.active = v;
            c.taken = c.taken || v;
        }
        return;
    }
    if (!active)
        return;

    if (name == "include") {
        std::string arg = rest;
        // Trims blanks on both sides, since the first and last characters must be the delimiters.
        // The argument is read as text and not as tokens, so macros are not expanded in it and
        // backslashes stay folder separators.
        arg.erase(0, arg.find_first_not_of(" \t"));
        arg.erase(arg.find_last_not_of(" \t") + 1);
        bool angled = !arg.empty() && arg.front() == '<';
        if (arg.size() < 2 || !((angled && arg.back() == '>') || (arg.front() == '"' && arg.back() == '"')))
            throw CompileError(where, "#include takes \"file\" or <file>");
        std::string file = arg.substr(1, arg.size() - 2);
        auto found = ResolveInclude(file, angled, where.file);
        if (!found) {
            // The layer's headers include the C++ library, which holds nothing for a script.
            if (header)
                return;
            throw CompileError(where, "cannot find include file \"" + file + "\"");
        }
        if (depth >= kMaxIncludeDepth)
            throw CompileError(where, "includes nested too deeply");
        RunFile(*found, where, out, depth + 1);
        return;
    }
    if (name == "define") {
        size_t p = 0;
        std::string macro = TakeIdentifier(rest, p);
        if (macro.empty() || !IsIdentStart(macro[0]))
            throw CompileError(where, "#define without a name");
        Macro m;
        // Only a parenthesis that touches the name opens a parameter list. "#define A(x) x" has
        // one parameter, while "#define A (1)" has none and the body (1), because p then stands at
        // the blank.
        if (p < rest.size() && rest[p] == '(') {
            m.function = true;
            size_t close = rest.find(')', p);
            if (close == std::string::npos)
                throw CompileError(where, "parameters of " + macro + " are not closed");
            for (const Token& t : Tokenize(rest.substr(p + 1, close - p - 1), where)) {
                if (t.kind == TokenKind::Identifier)
                    m.params.push_back(t.text);
                else if (t.text != ",")
                    throw CompileError(where, "bad parameter list of " + macro);
            }
            p = close + 1;
        }
        // The body is split now but expanded only at each use, so it may name macros that are
        // defined later.
        m.body = Tokenize(rest.substr(p), where);
        macros_[macro] = std::move(m);
        return;
    }
    if (name == "undef") {
        auto toks = Tokenize(rest, where);
        if (toks.size() != 1 || toks[0].kind != TokenKind::Identifier)
            throw CompileError(where, "#undef takes one name");
        // Removing a name that is not defined changes nothing and is no error.
        macros_.erase(toks[0].text);
        return;
    }
    if (name == "pragma") {
        auto toks = Tokenize(rest, where);
        if (!toks.empty() && toks[0].text == "once")
            onceFiles_.insert(where.file);
        else if (!toks.empty() && toks[0].text == "code_page") {
            // Scripts are UTF-8; a script that says otherwise is refused rather than misread.
            if (toks.size() != 4 || toks[2].kind != TokenKind::Number || toks[2].value != 65001)
                throw CompileError(where, "only code_page(65001) (UTF-8) is supported");
        }
        return;
    }
    if (name == "error")
        throw CompileError(where, "#error" + rest);
    if (name.empty() && rest.find_first_not_of(" \t") == std::string::npos)
        return;  // a lone '#'
    if (header)
        return;  // #warning, #line ... of a header hold nothing for a script
    throw CompileError(where, "unsupported directive #" + name);
}

void Preprocessor::RunFile(const std::string& path, const Location& from, std::vector<Token>& out, int depth)
{
    if (onceFiles_.count(path))
        return;
    std::string raw = ReadWholeFile(path, from);
    filesRead_.insert(path);
    // The byte order mark must go before the lines are read: it would hide a '#' on the first
    // line, and Tokenize would refuse it as text outside a string that is not ASCII.
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        raw.erase(0, 3);
    if (int bad = FirstBadUtf8Line(raw))
        throw CompileError({path, bad}, "the file is not UTF-8");
    // Of these files only the directives count. Their other lines are dropped before Tokenize, so
    // a script can include a C++ header for its macros without its declarations causing errors.
    const bool header = EndsWithNoCase(path, ".h") || EndsWithNoCase(path, ".hpp") || EndsWithNoCase(path, ".c");
    // The stack belongs to this file alone, so a conditional must be closed in the file that
    // opened it, and an included file starts with none open.
    std::vector<Conditional> conds;
    for (const LogicalLine& l : SplitLines(raw, path)) {
        Location where{path, l.line};
        size_t first = l.text.find_first_not_of(" \t\f\v");
        if (first != std::string::npos && l.text[first] == '#') {
            Directive(l.text, where, header, conds, out, depth);
            continue;
        }
        if (header || first == std::string::npos || !(conds.empty() || conds.back().active))
            continue;
        std::vector<Token> toks = Tokenize(l.text, where);
        // Expansion sees one logical line at a time and starts with an empty set, so the arguments
        // of a macro must close on that line.
        std::set<std::string> active;
        Expand(toks, out, active, 0);
    }
    if (!conds.empty())
        throw CompileError(conds.back().where, "#if without #endif");
}

void Preprocessor::Run(const std::string& path, std::vector<Token>& out)
{
    std::error_code ec;
    std::string full = fs::weakly_canonical(fs::path(path), ec).string();
    RunFile(full, {path, 0}, out, 0);
}

// ---- expressions ----

namespace {

// A recursive descent parser that computes as it reads: Conditional calls Binary, Binary calls
// Unary, Unary calls Primary, and Primary returns to Conditional for parentheses. pos is the
// caller's own variable, so it shows how far the reading got. isLong turns true at the first
// number with an L or character constant of more than two characters, and stays so.
struct Evaluator {
    const std::vector<Token>& t;
    size_t& pos;
    bool unknownZero;
    bool isLong = false;
    int depth = 0;

    // Deeply nested expressions are refused before they exhaust the stack.
    struct Nest {
        Evaluator& e;
        // Conditional and Unary each hold one of these while they run, so a pair of parentheses
        // costs two levels. Starting from Conditional, 99 nested pairs pass and the next is
        // refused.
        explicit Nest(Evaluator& ev) : e(ev)
        {
            if (++e.depth > 200)
                throw CompileError(e.Where(), "expression nested too deeply");
        }
        ~Nest() { --e.depth; }
    };

    const Token* Peek() const { return pos < t.size() ? &t[pos] : nullptr; }
    bool IsPunct(const char* p) const { return Peek() && Peek()->kind == TokenKind::Punct && Peek()->text == p; }
    // Past the last token the place of that last token is used, so an expression that breaks off
    // still gets a line in its message.
    Location Where() const { return Peek() ? Peek()->where : (t.empty() ? Location{} : t.back().where); }

    int64_t Primary()
    {
        const Token* k = Peek();
        if (!k)
            throw CompileError(Where(), "expression ends too early");
        if (k->kind == TokenKind::Number || k->kind == TokenKind::CharConst) {
            ++pos;
            isLong = isLong || k->isLong || (k->kind == TokenKind::CharConst && k->charCount > 2);
            return k->value;
        }
        if (k->kind == TokenKind::Identifier) {
            // In #if an unknown name is worth 0. Elsewhere it is an error, since a misspelt or
            // undefined constant would otherwise turn into 0 unnoticed.
            if (unknownZero) {
                ++pos;
                return 0;
            }
            throw CompileError(k->where, "unknown name " + k->text + " (missing #include or #define?)");
        }
        if (IsPunct("(")) {
            ++pos;
            int64_t v = Conditional();
            if (!IsPunct(")"))
                throw CompileError(Where(), "missing )");
            ++pos;
            return v;
        }
        throw CompileError(k->where, "unexpected '" + k->text + "' in an expression");
    }
    // Calls itself for the operand, so prefixes can be stacked as in -~1, which is 2. They bind
    // tighter than the binary operators: -2 + 3 is 1.
    int64_t Unary()
    {
        Nest nest(*this);
        if (IsPunct("-")) { ++pos; return -Unary(); }
        if (IsPunct("+")) { ++pos; return Unary(); }
        if (IsPunct("~")) { ++pos; return ~Unary(); }
        if (IsPunct("!")) { ++pos; return !Unary(); }
        return Primary();
    }
    // A higher number binds tighter, in the order C uses. Tokens that are no binary operator, such
    // as ) or ?, get -1, which ends Binary and leaves them to its caller.
    static int Precedence(const std::string& op)
    {
        static const std::map<std::string, int> p = {
            {"*", 10}, {"/", 10}, {"%", 10}, {"+", 9}, {"-", 9}, {"<<", 8}, {">>", 8},
            {"<", 7}, {">", 7}, {"<=", 7}, {">=", 7}, {"==", 6}, {"!=", 6}, {"&", 5},
            {"^", 4}, {"|", 3}, {"&&", 2}, {"||", 1}};
        auto it = p.find(op);
        return it == p.end() ? -1 : it->second;
    }
    // Reads operators of at least minPrec. The right side is read with prec + 1, so operators of
    // equal rank group from the left: in 10 - 4 - 3 the right side takes only the 4, giving 6, and
    // the loop then subtracts 3. In 1 + 2 * 3 the right side is read with 10, takes the whole
    // product 6, and the sum is 7.
    int64_t Binary(int minPrec)
    {
        int64_t lhs = Unary();
        for (;;) {
            const Token* k = Peek();
            if (!k || k->kind != TokenKind::Punct)
                return lhs;
            int prec = Precedence(k->text);
            if (prec < minPrec || prec < 0)
                return lhs;
            std::string op = k->text;
            Location at = k->where;
            ++pos;
            int64_t rhs = Binary(prec + 1);
            if ((op == "/" || op == "%") && rhs == 0)
                throw CompileError(at, "division by zero");
            // Sums and products are done unsigned, where overflow wraps, because signed overflow
            // is undefined in C++. Division by -1 is handled apart, as INT64_MIN / -1 has no
            // int64_t result. Shift counts are cut to 0 to 63, since larger ones are undefined
            // too: 1 << 65 gives 2.
            uint64_t ul = static_cast<uint64_t>(lhs), ur = static_cast<uint64_t>(rhs);
            if (op == "*") lhs = static_cast<int64_t>(ul * ur);
            else if (op == "/") lhs = (rhs == -1) ? static_cast<int64_t>(0 - ul) : lhs / rhs;
            else if (op == "%") lhs = (rhs == -1) ? 0 : lhs % rhs;
            else if (op == "+") lhs = static_cast<int64_t>(ul + ur);
            else if (op == "-") lhs = static_cast<int64_t>(ul - ur);
            else if (op == "<<") lhs = static_cast<int64_t>(ul << (ur & 63));
            else if (op == ">>") lhs = lhs >> (ur & 63);
            else if (op == "<") lhs = lhs < rhs;
            else if (op == ">") lhs = lhs > rhs;
            else if (op == "<=") lhs = lhs <= rhs;
            else if (op == ">=") lhs = lhs >= rhs;
            else if (op == "==") lhs = lhs == rhs;
            else if (op == "!=") lhs = lhs != rhs;
            else if (op == "&") lhs = lhs & rhs;
            else if (op == "^") lhs = lhs ^ rhs;
            else if (op == "|") lhs = lhs | rhs;
            else if (op == "&&") lhs = lhs && rhs;
            else if (op == "||") lhs = lhs || rhs;
        }
    }
    // Both branches are read whichever one is chosen, because pos has to pass the tokens of the
    // other one. The last part is again a Conditional, so a ? b : c ? d : e groups from the right.
    int64_t Conditional()
    {
        Nest nest(*this);
        int64_t c = Binary(1);
        if (!IsPunct("?"))
            return c;
        ++pos;
        int64_t a = Conditional();
        if (!IsPunct(":"))
            throw CompileError(Where(), "?: without :");
        ++pos;
        int64_t b = Conditional();
        return c ? a : b;
    }
};

}  // namespace

// Reads one expression from pos on and leaves pos at the first token that does not belong to it;
// what may follow is for the caller to check. isLong may be null.
int64_t EvaluateExpression(const std::vector<Token>& tokens, size_t& pos, bool allowUnknownAsZero, bool* isLong,
                           bool aboveOr)
{
    Evaluator e{tokens, pos, allowUnknownAsZero};
    // With aboveOr, reading stops in front of '|', whose rank is 3: for 1 | 2 the result is 1 and
    // pos stands at the '|', which the caller can then treat as its own. &&, || and ?: are left
    // unread as well, though inside parentheses the full grammar holds.
    int64_t v = aboveOr ? e.Binary(4) : e.Conditional();
    if (isLong)
        *isLong = e.isLong;
    return v;
}

}  // namespace rescomp
