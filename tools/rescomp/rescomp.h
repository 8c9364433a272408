// The resource compiler's parts: a preprocessor that turns scripts into tokens, the script
// parser that turns tokens into resources, and the writer of the generated source.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

struct Location {
    std::string file;
    int line = 0;
};

// Every refusal names the file and line it comes from; the compiler ends with it.
class CompileError : public std::runtime_error {
public:
    CompileError(const Location& where, const std::string& message)
        : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": error: " + message) {}
};

enum class TokenKind { Identifier, Number, String, WideString, CharConst, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;      // identifier, punctuation, or the decoded bytes of a string (UTF-8)
    int64_t value = 0;     // numbers and character constants
    bool isLong = false;   // a number written with an L suffix (a 32-bit item in raw data)
    int charCount = 0;     // characters of a character constant
    Location where;
    bool noExpand = false; // a macro name met inside its own expansion
};

// The preprocessor: #include, #define (object and function macros), #undef, #if, #ifdef,
// #ifndef, #elif, #else, #endif, #pragma, #error. Files named .h or .c give only their
// directives (so that a script can include the layer's headers for their constants); the
// script's other lines become tokens with their macros expanded.
class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);

    void Define(const std::string& name, const std::string& value);
    // Appends the tokens of a script (and of the scripts it includes).
    void Run(const std::string& path, std::vector<Token>& out);

    // Every file that was read, for the build's dependency list.
    const std::set<std::string>& FilesRead() const { return filesRead_; }
    // A file that a script names (bitmaps, icons, data), found beside the script that names it,
    // then in the include folders.
    std::string FindFile(const std::string& name, const std::string& fromFile, const Location& where);

private:
    struct Macro {
        bool function = false;
        std::vector<std::string> params;
        std::vector<Token> body;
    };
    struct Conditional {
        bool active;      // this branch is taken
        bool taken;       // some branch of this #if was taken
        bool parentActive;
        bool seenElse;
        Location where;
    };

    void RunFile(const std::string& path, const Location& from, std::vector<Token>& out, int depth);
    void Directive(const std::string& text, const Location& where, bool header, std::vector<Conditional>& conds,
                   std::vector<Token>& out, int depth);
    std::optional<std::string> ResolveInclude(const std::string& name, bool angled, const std::string& fromFile);
    std::vector<Token> Tokenize(const std::string& text, const Location& where);
    void Expand(const std::vector<Token>& in, std::vector<Token>& out, std::set<std::string>& active, int depth);
    int64_t EvaluateCondition(const std::string& text, const Location& where, const std::string& fromFile);

    std::vector<std::string> includeDirs_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> onceFiles_;
    std::set<std::string> filesRead_;
};

// The bytes of a file; a file that cannot be read is refused at where.
std::string ReadWholeFile(const std::string& path, const Location& where);

// True when the bytes are UTF-8; otherwise badOffset (when given) is where they stop being so.
bool ValidUtf8(const std::string& s, size_t* badOffset = nullptr);

// Evaluates an integer expression over tokens [pos, ...): C operators and precedence.
// Identifiers are refused unless allowUnknownAsZero (the rule of #if). aboveOr stops at a '|'
// (and at the operators that bind less), for the terms of a style. isLong: some number was
// written with an L suffix, or a character constant has more than two characters.
int64_t EvaluateExpression(const std::vector<Token>& tokens, size_t& pos, bool allowUnknownAsZero,
                           bool* isLong = nullptr, bool aboveOr = false);

// A type or name of a resource: an ordinal or an upper-case text.
struct ResId {
    bool isName = false;
    uint16_t ordinal = 0;
    std::string name;
    bool operator<(const ResId& o) const
    {
        if (isName != o.isName)
            return !isName;
        return isName ? name < o.name : ordinal < o.ordinal;
    }
    bool operator==(const ResId& o) const { return isName == o.isName && (isName ? name == o.name : ordinal == o.ordinal); }
};

struct Resource {
    ResId type;
    ResId name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

// Parses the tokens of a module's scripts (one list a script) into its resources.
std::vector<Resource> ParseScripts(const std::vector<std::vector<Token>>& scripts, Preprocessor& pre);

// The generated C++ source: the data of every resource and the table that registers them with
// the module the source is compiled into.
std::string WriteSource(const std::vector<Resource>& resources, const std::vector<std::string>& scripts);

}  // namespace rescomp
