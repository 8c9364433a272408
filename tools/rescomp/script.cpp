// The statements of resource scripts and the forms the layer reads them in.
//
// Forms (all numbers little-endian):
// - dialogs (5), menus (4) and string tables (6): the layer's own forms with UTF-8 texts, as
//   win32x/resources.h describes them;
// - accelerator tables (9), toolbars (241), icon and cursor groups (14, 12) and their images
//   (3, 1): the usual binary forms;
// - bitmaps (2): the file's packed DIB (the file without its 14-byte file header);
// - custom types and RCDATA (10): exactly the bytes the script or its file gives.
#include "rescomp.h"

#include <algorithm>
#include <cstring>

namespace rescomp {
namespace {

// Turns the token lists of resource scripts into binary resources by recursive descent. One Parser
// serves a whole module: Script walks a token list statement by statement, and each statement
// method reads its tokens, builds its bytes in a Writer and hands them to Add, which refuses
// duplicates. String table entries are the exception: they gather in a map, and Finish packs them
// into blocks after the last script. The token cursor, the current language and the image counters
// are shared by the statement methods, so tokens must be consumed strictly in order. An error
// throws CompileError and ends the parse.
constexpr uint16_t RT_CURSOR = 1, RT_BITMAP = 2, RT_ICON = 3, RT_MENU = 4, RT_DIALOG = 5, RT_STRING = 6,
                   RT_ACCELERATOR = 9, RT_RCDATA = 10, RT_GROUP_CURSOR = 12, RT_GROUP_ICON = 14, RT_TOOLBAR = 241;

// WS_CAPTION contains the WS_BORDER bit: 0x00C00000 is 0x00800000 plus 0x00400000. Setting a
// caption therefore sets the border too, and a script's NOT WS_CAPTION clears both.
constexpr uint32_t WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u,
                   WS_BORDER = 0x00800000u, WS_SYSMENU = 0x00080000u, WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u,
                   DS_SETFONT = 0x40u;

// Predefined window classes of dialog controls, stored as ordinals.
constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84, kComboBox = 0x85;

// Collects the bytes of one resource, low byte first. U8 and U16 keep just the low bits of what
// they are given, so range checks belong to the caller. U32(0x12345678) appends 78 56 34 12.
class Writer {
public:
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) { U8(v & 0xFF); U8((v >> 8) & 0xFF); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    // Str ends the text with a 0 byte; Raw below does not, for forms that store a byte count or
    // take bytes exactly as written.
    void Str(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); U8(0); }
    void Raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
};

// Changes ASCII letters alone, whatever the locale. Bytes of multi-byte UTF-8 characters pass
// through, so names that differ in the case of an accented letter stay different.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// UTF-8 to UTF-16LE, for L"..." in raw data.
bool AppendUtf16(const std::string& s, Writer& w)
{
    // Checking first means the loop can trust each lead byte: its continuation bytes exist, so s[i
    // + k] stays inside the text. On failure nothing has been written to w.
    if (!ValidUtf8(s))
        return false;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        // The lead byte gives the number of continuation bytes, and each of those adds six bits.
        // E2 82 AC starts with 2, then becomes 0x82, then 0x20AC.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
        cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += extra + 1;
        // Code points above 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
        // top bits 0x3D give D83D and its low ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            w.U16(0xD800 + (cp >> 10));
            w.U16(0xDC00 + (cp & 0x3FF));
        } else {
            w.U16(cp);
        }
    }
    return true;
}

std::vector<uint8_t> ReadBinary(const std::string& path, const Location& where)
{
    std::string s = ReadWholeFile(path, where);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Reads two bytes without a bounds check, so callers must test the size first: at + 1 has to lie
// inside b, and at + 3 for Le32. Bytes 28 00 read as 40.
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// One dialog control between parsing and writing. Dialog needs the number of controls before the
// first of them in its output, so they are all collected before any is written. The initial zeros
// count: an ICON without a size keeps cx and cy at 0.
struct Control {
    uint32_t helpId = 0, exStyle = 0, style = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    // Holds an ordinal for the predefined classes and a name for others.
    ResId cls;
    bool hasTitle = false;
    // Either a text or an ordinal, and written just when hasTitle is set; the short forms that
    // take no text leave it out.
    ResId title;
    // Creation data from a BEGIN block after the control; it stays empty in a plain DIALOG, where
    // such a block is refused.
    std::vector<uint8_t> extra;
};

// A cursor over one token list plus the state that spans scripts. The Is methods look without
// moving, the Take methods move past a match and answer whether there was one, and the methods
// that require something throw when it is not there.
class Parser {
public:
    explicit Parser(Preprocessor& pre) : pre_(pre) {}

    // Each script starts in the neutral language; numbering of icon images and the string
    // tables run across all of a module's scripts.
    void Script(const std::vector<Token>& tokens)
    {
        // The list is borrowed, not copied, so it must stay alive and unchanged until Script
        // returns.
        t_ = &tokens;
        pos_ = 0;
        language_ = 0;
        while (!AtEnd())
            Statement();
    }
    // To be called once, after the last script: it packs the strings and then moves the resources
    // out, which leaves the parser without its results. String blocks therefore follow all other
    // resources in the list.
    std::vector<Resource> Finish()
    {
        FinishStrings();
        return std::move(out_);
    }

private:
    const std::vector<Token>* t_ = nullptr;
    Preprocessor& pre_;
    size_t pos_ = 0;
    uint16_t language_ = 0;  // LANG_NEUTRAL until a LANGUAGE statement
    std::vector<Resource> out_;
    // Runs parallel to out_: where_[i] is the place where out_[i] was defined. Add appends to
    // both, and anything else that changes one has to change the other.
    std::vector<Location> where_;
    // Language, then string id, to the text and the place it was defined. Tables from several
    // scripts can share a block of sixteen, so nothing can be written until all scripts have been
    // read.
    std::map<uint16_t, std::map<uint16_t, std::pair<std::string, Location>>> strings_;
    // The next image numbers. Icons and cursors count apart because their resource types differ,
    // so icon 1 and cursor 1 do not collide.
    uint16_t nextIcon_ = 1, nextCursor_ = 1;

    // ---- tokens ----
    bool AtEnd() const { return pos_ >= t_->size(); }
    const Token& Cur() const
    {
        // At the end of the list a shared token of kind End stands in, so callers can test
        // Cur().kind without checking AtEnd first.
        static const Token end;
        return AtEnd() ? end : (*t_)[pos_];
    }
    Location Where() const
    {
        // Past the last token the error is placed at that last token, which still names a file and
        // line; an empty script gives an empty location.
        if (!AtEnd())
            return (*t_)[pos_].where;
        return t_->empty() ? Location{} : t_->back().where;
    }
    [[noreturn]] void Fail(const std::string& what) const { throw CompileError(Where(), what); }
    // Keywords match in any case, and identifiers alone match: a quoted "MENU" is not the keyword
    // and can serve as a name or type.
    bool IsWord(const char* w) const
    {
        return !AtEnd() && Cur().kind == TokenKind::Identifier && strcasecmp(Cur().text.c_str(), w) == 0;
    }
    bool IsPunct(const char* p) const { return !AtEnd() && Cur().kind == TokenKind::Punct && Cur().text == p; }
    bool TakeWord(const char* w)
    {
        if (!IsWord(w))
            return false;
        ++pos_;
        return true;
    }
    bool TakePunct(const char* p)
    {
        if (!IsPunct(p))
            return false;
        ++pos_;
        return true;
    }
    void Comma()
    {
        if (!TakePunct(","))
            Fail(AtEnd() ? "statement ends too early, ',' expected" : "',' expected before '" + Cur().text + "'");
    }
    // BEGIN and { are interchangeable, as are END and }, and the parser does not require the two
    // ends of a block to be of the same style.
    bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
    bool IsEnd() const { return IsWord("END") || IsPunct("}"); }
    void Begin()
    {
        if (!IsBegin())
            Fail(AtEnd() ? "BEGIN expected at the end of the file" : "BEGIN expected before '" + Cur().text + "'");
        ++pos_;
    }
    // Tells whether the next token can open a number. Identifiers are excluded, because macros
    // have been expanded by now and a name still standing is not a constant. Id and ControlText
    // use this to tell an ordinal from a name.
    bool StartsExpression() const
    {
        if (AtEnd())
            return false;
        const Token& k = Cur();
        return k.kind == TokenKind::Number || k.kind == TokenKind::CharConst ||
               (k.kind == TokenKind::Punct && (k.text == "(" || k.text == "-" || k.text == "~" || k.text == "+" || k.text == "!"));
    }
    int64_t Expr(bool* isLong = nullptr)
    {
        // Tested before evaluation so that the messages can name the stray token; an identifier
        // here usually means that the header defining it was not included.
        if (!StartsExpression()) {
            if (!AtEnd() && Cur().kind == TokenKind::Identifier)
                Fail("unknown name " + Cur().text + " (missing #include or #define?)");
            Fail(AtEnd() ? "number expected at the end of the file" : "number expected before '" + Cur().text + "'");
        }
        return EvaluateExpression(*t_, pos_, false, isLong);
    }
    int32_t Coordinate()
    {
        int64_t v = Expr();
        if (v < -32768 || v > 32767)
            Fail("coordinate out of range: " + std::to_string(v));
        return static_cast<int32_t>(v);
    }
    // Accepts signed and unsigned spellings of the same 16 bits: -1 and 65535 both give 0xFFFF,
    // while -32769 and 65536 are refused.
    uint16_t Word16(const char* what)
    {
        // Taken before Expr moves the cursor, so a range error points at the number and not at
        // what follows it.
        Location at = Where();
        int64_t v = Expr();
        if (v < -32768 || v > 65535)
            throw CompileError(at, std::string(what) + " out of range: " + std::to_string(v));
        return static_cast<uint16_t>(v);
    }
    // A style: terms joined by '|', each one ORed in, or with NOT taken out of what is there.
    uint32_t Style(uint32_t base)
    {
        uint32_t v = base;
        do {
            // NOT applies to one term. Evaluation stops at each '|', which is what lets this loop
            // see a NOT in the middle. With a base of 0x50810000, NOT 0x00800000 | 0x4 gives
            // 0x50010000 and then 0x50010004.
            bool negate = TakeWord("NOT");
            if (!StartsExpression())
                Expr();  // reports what is there instead
            uint32_t term = static_cast<uint32_t>(EvaluateExpression(*t_, pos_, false, nullptr, true));
            v = negate ? (v & ~term) : (v | term);
        } while (TakePunct("|"));
        return v;
    }
    std::string Utf8String(const char* what)
    {
        if (AtEnd() || (Cur().kind != TokenKind::String && Cur().kind != TokenKind::WideString))
            Fail(std::string(what) + " expected");
        std::string s;
        Location at = Where();
        while (!AtEnd() && (Cur().kind == TokenKind::String || Cur().kind == TokenKind::WideString))
            s += (*t_)[pos_++].text;  // adjacent strings join
        // Checked after joining, so a character whose bytes are split over two adjacent strings
        // passes. The location was kept from the first string.
        if (!ValidUtf8(s))
            throw CompileError(at, std::string(what) + " is not UTF-8 after its escapes");
        return s;
    }
    // A resource name or type: a number, a name, or a text.
    ResId Id(const char* what)
    {
        ResId r;
        // A number is an ordinal and must fit without wrapping, so -1 is refused here although
        // Word16 takes it. A quoted "100" is a name, not ordinal 100.
        if (StartsExpression()) {
            Location at = Where();
            int64_t v = Expr();
            if (v < 0 || v > 65535)
                throw CompileError(at, std::string(what) + " out of range: " + std::to_string(v));
            r.ordinal = static_cast<uint16_t>(v);
            return r;
        }
        if (!AtEnd() && (Cur().kind == TokenKind::Identifier || Cur().kind == TokenKind::String)) {
            r.isName = true;
            // Names are stored in upper case, so that Add's comparison finds "Main" and MAIN to be
            // the same resource.
            r.name = Upper((*t_)[pos_++].text);
            if (r.name.empty())
                Fail(std::string(what) + " is empty");
            return r;
        }
        Fail(std::string(what) + " expected");
    }
    // Skips these words in any order and number, going round until a pass over the list finds
    // none. They leave no trace in the resource.
    void MemoryOptions()
    {
        static const char* const kOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD",
                                               "LOADONCALL", "SHARED", "NONSHARED"};
        for (bool more = true; more;) {
            more = false;
            for (const char* o : kOptions)
                if (TakeWord(o))
                    more = true;
        }
    }
    uint16_t Language()
    {
        uint16_t primary = Word16("language");
        Comma();
        uint16_t sub = Word16("sublanguage");
        // A negative number has wrapped to a large one in Word16 and fails here as well. The
        // limits are the ten bits and six bits that the two parts get below.
        if (primary > 0x3FF || sub > 0x3F)
            Fail("bad LANGUAGE");
        // The sublanguage sits above the ten bits of the primary language: LANGUAGE 9, 1 gives 1
        // << 10 | 9, which is 0x409.
        return static_cast<uint16_t>((sub << 10) | primary);
    }
    // LANGUAGE, CHARACTERISTICS and VERSION before a BEGIN; answers the resource's language.
    uint16_t CommonStatements()
    {
        // Starts from the script's language and changes a local copy, so a LANGUAGE inside one
        // resource does not carry over to the next, as one at the top level does.
        uint16_t lang = language_;
        for (;;) {
            if (TakeWord("LANGUAGE"))
                lang = Language();
            else if (TakeWord("CHARACTERISTICS") || TakeWord("VERSION"))
                Expr();
            else
                return lang;
        }
    }

    // The single entry to out_. Type, name and language together identify a resource, so the same
    // name may appear again in another language. The scan runs before anything is moved, and at is
    // the place reported for the second definition.
    void Add(const ResId& type, const ResId& name, uint16_t lang, std::vector<uint8_t> data, const Location& at)
    {
        for (size_t i = 0; i < out_.size(); ++i)
            if (out_[i].type == type && out_[i].name == name && out_[i].language == lang)
                throw CompileError(at, "resource defined twice (first at " + where_[i].file + ":" +
                                           std::to_string(where_[i].line) + ")");
        out_.push_back({type, name, lang, std::move(data)});
        where_.push_back(at);
    }
    static ResId Ord(uint16_t v)
    {
        ResId r;
        r.ordinal = v;
        return r;
    }

    // ---- statements ----
    void Statement()
    {
        // The first token of the statement, kept as the definition's place for duplicate messages.
        Location at = Where();
        // LANGUAGE and STRINGTABLE come first because they have no name before them; any other
        // statement is a name followed by a type.
        if (TakeWord("LANGUAGE")) {
            language_ = Language();
            return;
        }
        if (TakeWord("STRINGTABLE")) {
            StringTable();
            return;
        }
        static const char* const kUnsupported[] = {"VERSIONINFO", "MENUEX", "MESSAGETABLE", "FONTDIR", "ANICURSOR",
                                                   "ANIICON", "HTML", "PLUGPLAY", "VXD", "DLGINCLUDE", "ACCELERATORS",
                                                   "DIALOG", "DIALOGEX", "MENU", "BITMAP", "ICON", "CURSOR", "TOOLBAR",
                                                   "RCDATA", "FONT", "CHARACTERISTICS", "VERSION", "BEGIN", "END"};
        // Without this check a forgotten name would turn the keyword itself into one: MENU BEGIN
        // would be read as a resource named MENU. A quoted "MENU" is not caught and stays usable
        // as a name.
        for (const char* u : kUnsupported)
            if (IsWord(u))
                Fail(std::string(u) + " needs a resource name before it");
        if (Cur().kind == TokenKind::Punct)
            Fail("unexpected '" + Cur().text + "'");
        ResId name = Id("resource name");
        if (AtEnd())
            Fail("resource " + (name.isName ? name.name : std::to_string(name.ordinal)) + " has no type");
        // These must be refused before the fallback to Custom, which would otherwise take 1
        // VERSIONINFO as a custom type with that name and read its body as raw data.
        for (const char* u : {"VERSIONINFO", "MENUEX", "MESSAGETABLE", "FONTDIR", "ANICURSOR", "ANIICON", "HTML",
                              "PLUGPLAY", "VXD", "DLGINCLUDE", "FONT"})
            if (IsWord(u))
                Fail("unsupported resource statement " + Upper(Cur().text));
        using Parse = void (Parser::*)(const ResId&, const Location&);
        // The handlers start with the cursor just past the type word. A word not found here goes
        // on to Custom, so a new statement needs its entry in this table.
        static const std::pair<const char*, Parse> kStatements[] = {
            {"DIALOG", &Parser::DialogStatement},   {"DIALOGEX", &Parser::DialogExStatement},
            {"MENU", &Parser::Menu},                {"ACCELERATORS", &Parser::Accelerators},
            {"BITMAP", &Parser::Bitmap},            {"ICON", &Parser::IconStatement},
            {"CURSOR", &Parser::CursorStatement},   {"TOOLBAR", &Parser::Toolbar},
            {"RCDATA", &Parser::RcDataStatement}};
        for (auto& [word, parse] : kStatements)
            if (TakeWord(word)) {
                (this->*parse)(name, at);
                return;
            }
        // A custom type is a name, a text or a number, so 1 24 "file" gives a resource of type 24.
        // A numeric 10 gives the same type as RCDATA.
        if (Cur().kind == TokenKind::Identifier || Cur().kind == TokenKind::String || StartsExpression())
            Custom(Id("resource type"), name, at);
        else
            Fail("unexpected '" + Cur().text + "'");
    }

    void DialogStatement(const ResId& name, const Location& at) { Dialog(name, false, at); }
    void DialogExStatement(const ResId& name, const Location& at) { Dialog(name, true, at); }
    void IconStatement(const ResId& name, const Location& at) { IconOrCursor(name, false, at); }
    void CursorStatement(const ResId& name, const Location& at) { IconOrCursor(name, true, at); }
    void RcDataStatement(const ResId& name, const Location& at) { Custom(Ord(RT_RCDATA), name, at); }

    void StringTable()
    {
        MemoryOptions();
        uint16_t lang = CommonStatements();
        Begin();
        while (!IsEnd()) {
            if (AtEnd())
                Fail("STRINGTABLE is not closed");
            Location at = Where();
            uint16_t id = Word16("string id");
            // The comma between id and text is optional.
            TakePunct(",");
            std::string s = Utf8String("string");
            // The packed form stores each length in 16 bits, so a longer text could not be
            // described.
            if (s.size() > 0xFFFF)
                throw CompileError(at, "string longer than 65535 bytes");
            // Ids are unique per language over all scripts, not just within one table; a duplicate
            // names both places.
            auto& table = strings_[lang];
            auto it = table.find(id);
            if (it != table.end())
                throw CompileError(at, "string " + std::to_string(id) + " defined twice (first at " +
                                           it->second.second.file + ":" + std::to_string(it->second.second.line) + ")");
            table.emplace(id, std::make_pair(std::move(s), at));
        }
        ++pos_;
    }

    // Strings go in blocks of sixteen, block n holding ids 16(n-1) .. 16n-1: each string a
    // 16-bit byte count and its UTF-8 bytes, without a terminator; a missing one has count 0.
    void FinishStrings()
    {
        for (auto& [lang, table] : strings_) {
            std::map<uint16_t, std::vector<std::pair<uint16_t, const std::string*>>> blocks;
            // Id 37 goes to block 2 (37 >> 4) and slot 5 (37 & 15), and its block is stored as
            // resource 3. The map iterates in id order, so each block's first item has its lowest
            // id. The text pointers stay valid because strings_ is not changed while the blocks
            // are built.
            for (auto& [id, entry] : table)
                blocks[static_cast<uint16_t>(id >> 4)].push_back({id, &entry.first});
            for (auto& [block, items] : blocks) {
                Writer w;
                for (unsigned k = 0; k < 16; ++k) {
                    const std::string* s = nullptr;
                    for (auto& [id, text] : items)
                        if ((id & 15u) == k)
                            s = text;
                    // An empty string and a missing one both give count 0, so the stored block
                    // does not tell them apart.
                    w.U16(s ? static_cast<uint32_t>(s->size()) : 0);
                    if (s)
                        w.Raw(*s);
                }
                // The block takes the place of its lowest string, which a message shows if a
                // script has also defined the same type 6 resource by hand.
                Add(Ord(RT_STRING), Ord(static_cast<uint16_t>(block + 1)), lang, std::move(w.bytes),
                    table.at(items.front().first).second);
            }
        }
    }

    // Reads the header, the optional statements and all controls first, then writes the whole form
    // in one go. The split is needed because the style depends on CAPTION and FONT, wherever they
    // stand, and the header holds the control count.
    void Dialog(const ResId& name, bool ex, const Location& at)
    {
        MemoryOptions();
        int32_t x = Coordinate();
        Comma();
        int32_t y = Coordinate();
        Comma();
        int32_t cx = Coordinate();
        Comma();
        int32_t cy = Coordinate();
        uint32_t helpId = 0;
        if (ex && TakePunct(","))
            helpId = static_cast<uint32_t>(Expr());
        // The style when no STYLE is given. A STYLE statement starts from 0 and replaces it
        // completely, so WS_POPUP and the rest must then be written out.
        uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
        bool hasCaption = false, hasFont = false;
        std::string caption, face;
        ResId menu, cls;
        bool hasMenu = false, hasClass = false;
        uint16_t pointSize = 0, weight = 0, charset = 1;
        uint8_t italic = 0;
        uint16_t lang = language_;
        // The statements may come in any order, and a repeated one overrides the earlier value.
        for (;;) {
            if (TakeWord("STYLE")) {
                style = Style(0);
            } else if (TakeWord("EXSTYLE")) {
                exStyle = Style(0);
            } else if (TakeWord("CAPTION")) {
                caption = Utf8String("caption");
                hasCaption = true;
            } else if (TakeWord("FONT")) {
                hasFont = true;
                pointSize = Word16("font size");
                Comma();
                face = Utf8String("font face");
                if (TakePunct(",")) {
                    if (!ex)
                        Fail("FONT weight, italic and charset need DIALOGEX");
                    weight = Word16("font weight");
                    if (TakePunct(",")) {
                        italic = static_cast<uint8_t>(Word16("font italic") ? 1 : 0);
                        // The charset is stored in one byte, so its low eight bits are kept.
                        if (TakePunct(","))
                            charset = Word16("font charset") & 0xFF;
                    }
                }
            } else if (TakeWord("CLASS")) {
                // A class name keeps its case, as RegisterClass was given it.
                if (!AtEnd() && Cur().kind == TokenKind::String) {
                    cls.isName = true;
                    cls.name = Utf8String("class");
                } else {
                    cls = Id("class");
                }
                hasClass = true;
            } else if (TakeWord("MENU")) {
                menu = Id("menu");
                hasMenu = true;
            } else if (TakeWord("LANGUAGE")) {
                lang = Language();
            } else if (TakeWord("CHARACTERISTICS") || TakeWord("VERSION")) {
                Expr();
            } else {
                break;
            }
        }
        // An identifier here is most likely a statement this loop does not know, so it is named.
        // For other tokens Begin throws its own message, which means the step below is reached
        // just with a real BEGIN.
        if (!IsBegin()) {
            if (!AtEnd() && Cur().kind == TokenKind::Identifier)
                Fail("unsupported dialog statement " + Cur().text);
            Begin();
        }
        ++pos_;
        // Done after the loop, so CAPTION and FONT add their bits even when a later STYLE has
        // replaced the value.
        if (hasCaption)
            style |= WS_CAPTION;
        if (hasFont)
            style |= DS_SETFONT;
        std::vector<Control> controls;
        while (!IsEnd()) {
            if (AtEnd())
                Fail("dialog is not closed");
            controls.push_back(ControlStatement(ex));
        }
        ++pos_;
        if (controls.size() > 0xFFFF)
            Fail("too many controls");

        // From here on the order and width of each field are the stored form itself; a change must
        // be matched by whatever reads it.
        Writer w;
        w.U16(1);
        w.U16(ex ? 1 : 0);
        w.U32(helpId);
        w.U32(exStyle);
        w.U32(style);
        w.U16(static_cast<uint32_t>(controls.size()));
        // Coordinates were limited to -32768..32767, so the cast keeps their 16-bit two's
        // complement: -1 is stored as FF FF.
        for (int32_t v : {x, y, cx, cy})
            w.U16(static_cast<uint16_t>(v));
        SzOrOrd(w, hasMenu, menu);
        SzOrOrd(w, hasClass, cls);
        w.Str(caption);
        // The style bit decides whether font fields follow, so that a reader can tell from the
        // style it has already read. Testing hasFont instead would break the layout for a STYLE
        // that sets the bit itself.
        if (style & DS_SETFONT) {
            w.U16(pointSize);
            w.U16(weight);
            w.U8(italic);
            w.U8(charset);
            w.Str(face);
        }
        for (const Control& c : controls) {
            w.U32(c.helpId);
            w.U32(c.exStyle);
            w.U32(c.style);
            for (int32_t v : {c.x, c.y, c.cx, c.cy})
                w.U16(static_cast<uint16_t>(v));
            // An id of -1 becomes 65535 in a DIALOG and stays 0xFFFFFFFF in a DIALOGEX.
            w.U32(ex ? c.id : (c.id & 0xFFFF));
            SzOrOrd(w, true, c.cls);
            SzOrOrd(w, c.hasTitle, c.title);
            w.U16(static_cast<uint32_t>(c.extra.size()));
            w.bytes.insert(w.bytes.end(), c.extra.begin(), c.extra.end());
        }
        Add(Ord(RT_DIALOG), name, lang, std::move(w.bytes), at);
    }

    // A name or ordinal: 0x00 none, 0xFF and a 16-bit ordinal, or a UTF-8 text and its 0.
    static void SzOrOrd(Writer& w, bool present, const ResId& id)
    {
        // An empty name is written as none. No UTF-8 text begins with 0xFF, so the first byte
        // separates the three cases: ordinal 0x80 gives FF 80 00, and ordinal 0 is still present
        // as FF 00 00.
        if (!present || (id.isName && id.name.empty())) {
            w.U8(0);
        } else if (!id.isName) {
            w.U8(0xFF);
            w.U16(id.ordinal);
        } else {
            w.Str(id.name);
        }
    }

    // Quoted text keeps its case because it is shown to the user, while a bare word is a resource
    // name and is put in upper case like those from Id. Anything else must be an ordinal from 0 to
    // 65535.
    ResId ControlText()
    {
        ResId r;
        if (!AtEnd() && (Cur().kind == TokenKind::String || Cur().kind == TokenKind::WideString)) {
            r.isName = true;
            r.name = Utf8String("control text");  // texts keep their case
            return r;
        }
        if (!AtEnd() && Cur().kind == TokenKind::Identifier) {
            r.isName = true;  // a resource named without quotes (an icon's name)
            r.name = Upper((*t_)[pos_++].text);
            return r;
        }
        Location at = Where();
        int64_t v = Expr();
        if (v < 0 || v > 65535)
            throw CompileError(at, "control text ordinal out of range");
        r.ordinal = static_cast<uint16_t>(v);
        return r;
    }

    static ResId ClassOrdinal(uint16_t o)
    {
        ResId r;
        r.ordinal = o;
        return r;
    }

    // The extended style after a control's other parameters, and a DIALOGEX control's help id.
    void ExStyleAndHelpId(Control& c, bool ex)
    {
        // The caller has already taken the comma before the extended style.
        c.exStyle = Style(0);
        if (TakePunct(",")) {
            if (!ex)
                Fail("a control's help id needs DIALOGEX");
            c.helpId = static_cast<uint32_t>(Expr());
        }
    }

    // Reads either the general CONTROL form, which spells out class and style, or a short form
    // whose class and default style come from the table. The two order their fields differently:
    // CONTROL has its style before the coordinates, the short forms after them.
    Control ControlStatement(bool ex)
    {
        // The text flag tells whether a text and a comma come before the id: PUSHBUTTON "OK", 1
        // has them, EDITTEXT 5 does not.
        struct Short {
            const char* word;
            uint16_t cls;
            uint32_t style;
            bool text;
        };
        // The short forms with their classes and the styles they have when none is written.
        static const Short kShort[] = {
            {"LTEXT", kStatic, 0x0 | WS_GROUP, true},          {"RTEXT", kStatic, 0x2 | WS_GROUP, true},
            {"CTEXT", kStatic, 0x1 | WS_GROUP, true},          {"PUSHBUTTON", kButton, 0x0 | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", kButton, 0x1 | WS_TABSTOP, true}, {"CHECKBOX", kButton, 0x2 | WS_TABSTOP, true},
            {"AUTOCHECKBOX", kButton, 0x3 | WS_TABSTOP, true}, {"RADIOBUTTON", kButton, 0x4 | WS_TABSTOP, true},
            {"STATE3", kButton, 0x5 | WS_TABSTOP, true},       {"AUTO3STATE", kButton, 0x6 | WS_TABSTOP, true},
            {"GROUPBOX", kButton, 0x7, true},                  {"AUTORADIOBUTTON", kButton, 0x9 | WS_TABSTOP, true},
            {"PUSHBOX", kButton, 0xA | WS_TABSTOP, true},      {"EDITTEXT", kEdit, 0x0 | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", kComboBox, 0x1 | WS_TABSTOP, false},  {"LISTBOX", kListBox, 0x1 | WS_BORDER, false},
            {"SCROLLBAR", kScrollBar, 0x0, false},             {"ICON", kStatic, 0x3, true},
        };
        Control c;
        Location at = Where();
        if (TakeWord("CONTROL")) {
            c.title = ControlText();
            c.hasTitle = true;
            Comma();
            c.id = static_cast<uint32_t>(Expr());
            Comma();
            if (!AtEnd() && (Cur().kind == TokenKind::String || Cur().kind == TokenKind::Identifier)) {
                std::string name = Upper((*t_)[pos_++].text);
                static const std::pair<const char*, uint16_t> kClasses[] = {
                    {"BUTTON", kButton}, {"EDIT", kEdit}, {"STATIC", kStatic},
                    {"LISTBOX", kListBox}, {"SCROLLBAR", kScrollBar}, {"COMBOBOX", kComboBox}};
                // Set as a name first, then replaced by an ordinal if the upper-case text is a
                // predefined class: "button" becomes 0x80. The lookup turns isName off, so the
                // step that restores the written case runs just for other classes.
                c.cls.isName = true;
                c.cls.name = name;
                for (auto& [n, o] : kClasses)
                    if (name == n)
                        c.cls = ClassOrdinal(o);
                // Other class names keep their case: RegisterClass compares them without it anyway.
                if (c.cls.isName)
                    c.cls.name = (*t_)[pos_ - 1].text;
            } else {
                c.cls = ClassOrdinal(Word16("class ordinal"));
            }
            Comma();
            // Only the child and visible bits are given here. Unlike a short form, CONTROL adds no
            // tab stop or border of its own; the script has to name them.
            c.style = Style(WS_CHILD | WS_VISIBLE);
            Comma();
            c.x = Coordinate();
            Comma();
            c.y = Coordinate();
            Comma();
            c.cx = Coordinate();
            Comma();
            c.cy = Coordinate();
            if (TakePunct(","))
                ExStyleAndHelpId(c, ex);
        } else {
            const Short* form = nullptr;
            for (const Short& s : kShort)
                if (IsWord(s.word))
                    form = &s;
            // No form matched, so each path below throws; the code after this block can rely on
            // form.
            if (!form) {
                if (!AtEnd() && Cur().kind == TokenKind::Identifier)
                    Fail("unsupported control statement " + Cur().text);
                Fail(AtEnd() ? "dialog is not closed" : "control statement expected before '" + Cur().text + "'");
            }
            ++pos_;
            c.cls = ClassOrdinal(form->cls);
            if (form->text) {
                c.title = ControlText();
                c.hasTitle = true;
                Comma();
            }
            c.id = static_cast<uint32_t>(Expr());
            Comma();
            c.x = Coordinate();
            Comma();
            c.y = Coordinate();
            bool icon = strcmp(form->word, "ICON") == 0;
            uint32_t style = WS_CHILD | WS_VISIBLE | form->style;
            // ICON takes its size, style and extended style all as optional.
            if (!icon || TakePunct(",")) {
                if (!icon)
                    Comma();
                c.cx = Coordinate();
                Comma();
                c.cy = Coordinate();
                if (TakePunct(",")) {
                    // Written styles are added to the defaults, and NOT is the way to remove one.
                    // EDITTEXT starts at 0x50810000, so NOT WS_BORDER leaves 0x50010000.
                    style = Style(style);
                    if (TakePunct(","))
                        ExStyleAndHelpId(c, ex);
                }
            }
            c.style = style;
        }
        // Creation data of a DIALOGEX control.
        if (IsBegin()) {
            if (!ex)
                Fail("control data needs DIALOGEX");
            c.extra = RawBlock();
        }
        (void)at;
        return c;
    }

    // Literal data between BEGIN and END, for resources and for controls. Text gets no terminator,
    // so a script that needs one must write it. The number 1 gives 01 00, 1L gives 01 00 00 00 and
    // L"A" gives 41 00.
    std::vector<uint8_t> RawBlock()
    {
        Begin();
        Writer w;
        while (!IsEnd()) {
            if (AtEnd())
                Fail("data block is not closed");
            if (Cur().kind == TokenKind::String) {
                // Narrow strings go in byte for byte, without the UTF-8 check that texts get
                // elsewhere.
                w.Raw((*t_)[pos_++].text);
            } else if (Cur().kind == TokenKind::WideString) {
                if (!AppendUtf16(Cur().text, w))
                    Fail("wide string is not UTF-8");
                ++pos_;
            } else {
                Location at = Where();
                bool isLong = false;
                int64_t v = Expr(&isLong);
                if (isLong) {
                    // The range spans signed and unsigned 32-bit values, so -1L and 0xFFFFFFFFL
                    // give the same four bytes; the 16-bit case below works likewise.
                    if (v < INT32_MIN || v > UINT32_MAX)
                        throw CompileError(at, "number out of 32-bit range");
                    w.U32(static_cast<uint32_t>(v));
                } else {
                    if (v < -32768 || v > 65535)
                        throw CompileError(at, "number out of 16-bit range (write L for 32 bits)");
                    w.U16(static_cast<uint32_t>(v));
                }
            }
            // Commas between items are optional, and one before END is accepted.
            TakePunct(",");
        }
        ++pos_;
        return std::move(w.bytes);
    }

    std::string FileName()
    {
        if (AtEnd() || Cur().kind != TokenKind::String)
            Fail("file name expected");
        Location at = Where();
        std::string name = (*t_)[pos_++].text;
        // The search starts from the file the name token came from, so a name in an included
        // script is looked up beside that script.
        return pre_.FindFile(name, at.file, at);
    }

    void Custom(const ResId& type, const ResId& name, const Location& at)
    {
        MemoryOptions();
        uint16_t lang = CommonStatements();
        std::vector<uint8_t> data;
        // A string directly after the type is a file name; text meant as data has to stand inside
        // BEGIN and END.
        if (!AtEnd() && Cur().kind == TokenKind::String) {
            // Two places are kept: file errors point at the file name, a duplicate at the start of
            // the statement.
            Location fat = Where();
            data = ReadBinary(FileName(), fat);
        } else if (IsBegin()) {
            data = RawBlock();
        } else {
            Fail(AtEnd() ? "resource data expected" : "unsupported resource statement " + Cur().text);
        }
        Add(type, name, lang, std::move(data), at);
    }

    void Bitmap(const ResId& name, const Location& at)
    {
        MemoryOptions();
        uint16_t lang = CommonStatements();
        Location fat = Where();
        std::string path = FileName();
        std::vector<uint8_t> file = ReadBinary(path, fat);
        // 14 bytes of file header plus 12, the smallest bitmap header. With that size ensured, the
        // reads at 10 and 14 stay inside the file.
        if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M')
            throw CompileError(fat, path + " is not a BMP file");
        uint32_t header = Le32(file, 14);
        uint32_t offBits = Le32(file, 10);
        if (header < 12 || 14 + header > file.size() || offBits > file.size())
            throw CompileError(fat, path + " has a bad bitmap header");
        // The first 14 bytes are dropped, and the pixel offset at 10 with them. A reader of the
        // resource has to work out where the pixels start from the bitmap header and its colour
        // table.
        Add(Ord(RT_BITMAP), name, lang, std::vector<uint8_t>(file.begin() + 14, file.end()), at);
    }

    // An .ico or .cur file: each image becomes an icon (cursor) resource with the next free
    // number, and the group names them, as Windows' loader expects.
    void IconOrCursor(const ResId& name, bool cursor, const Location& at)
    {
        MemoryOptions();
        uint16_t lang = CommonStatements();
        Location fat = Where();
        std::string path = FileName();
        std::vector<uint8_t> file = ReadBinary(path, fat);
        const uint32_t wantType = cursor ? 2 : 1;
        // The size test comes first, so the header fields are read just when they exist. The type
        // word tells the two formats apart: 1 for icons, 2 for cursors.
        if (file.size() < 6 || Le16(file, 0) != 0 || Le16(file, 2) != wantType)
            throw CompileError(fat, path + (cursor ? " is not a cursor file" : " is not an icon file"));
        uint32_t count = Le16(file, 4);
        // A 6-byte header and 16 bytes an image: two images need at least 38 bytes. This check
        // covers the directory reads in the loop.
        if (count == 0 || 6 + 16 * count > file.size())
            throw CompileError(fat, path + " has a bad image directory");
        Writer group;
        group.U16(0);
        group.U16(wantType);
        group.U16(count);
        for (uint32_t i = 0; i < count; ++i) {
            size_t e = 6 + 16 * i;
            uint32_t bytes = Le32(file, e + 8), offset = Le32(file, e + 12);
            // The length is compared with what is left after offset, because adding the two could
            // overflow 32 bits. In a 120-byte file with offset 100, 20 bytes pass and 21 do not.
            if (offset > file.size() || bytes > file.size() - offset || bytes == 0)
                throw CompileError(fat, path + ": image " + std::to_string(i + 1) + " lies outside the file");
            std::vector<uint8_t> image(file.begin() + offset, file.begin() + offset + bytes);
            // Numbers run on through all scripts and languages. After 65535 the counter wraps to
            // 0, which the next line refuses, so numbers are not reused. A script that defines an
            // image of the same type, number and language by hand gets Add's duplicate error.
            uint16_t id = cursor ? nextCursor_++ : nextIcon_++;
            if (id == 0)
                Fail("too many icon or cursor images");
            // Planes and bit count from the image's own header where it has one.
            bool dib = bytes >= 40 && Le32(image, 0) == 40;
            uint32_t planes = dib ? Le16(image, 12) : (cursor ? 1 : Le16(file, e + 4));
            uint32_t bitCount = dib ? Le16(image, 14) : (cursor ? 0 : Le16(file, e + 6));
            if (cursor) {
                Writer img;
                // A cursor resource starts with its hot spot, moved here from the directory.
                // Taking the size of img for the group counts these 4 bytes: a 100-byte image is
                // listed as 104.
                img.U16(Le16(file, e + 4));  // hot spot
                img.U16(Le16(file, e + 6));
                img.bytes.insert(img.bytes.end(), image.begin(), image.end());
                // A width or height byte of 0 means 256, which needs writing out here because the
                // cursor group has 16-bit fields. The height is doubled for the two masks: 32 by
                // 32 is stored as 32 and 64, and 0 by 0 as 256 and 512.
                uint32_t w = file[e] ? file[e] : 256, h = file[e + 1] ? file[e + 1] : 256;
                group.U16(w);
                group.U16(h * 2);
                group.U16(planes);
                group.U16(bitCount);
                group.U32(static_cast<uint32_t>(img.bytes.size()));
                group.U16(id);
                Add(Ord(RT_CURSOR), Ord(id), lang, std::move(img.bytes), at);
            } else {
                // Icon groups keep the one-byte size fields, so a 0 for 256 is copied as it is. An
                // entry is 14 bytes against the file's 16, because a 16-bit resource number
                // replaces the 32-bit file offset.
                group.U8(file[e]);
                group.U8(file[e + 1]);
                group.U8(file[e + 2]);
                group.U8(file[e + 3]);
                group.U16(planes);
                group.U16(bitCount);
                group.U32(bytes);
                group.U16(id);
                Add(Ord(RT_ICON), Ord(id), lang, std::move(image), at);
            }
        }
        // Added after its images, with the same language. Scripts refer to this group by name; the
        // numbers of the images stay internal to it.
        Add(Ord(cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON), name, lang, std::move(group.bytes), at);
    }

    // Menu items: 16-bit flags, the id unless the item opens a submenu, the UTF-8 text and its
    // 0; the last item of each level carries MF_END (0x80); a submenu's items follow it.
    void Menu(const ResId& name, const Location& at)
    {
        MemoryOptions();
        uint16_t lang = CommonStatements();
        Writer w;
        w.U16(0);
        w.U16(0);
        MenuItems(w, "MENU");
        Add(Ord(RT_MENU), name, lang, std::move(w.bytes), at);
    }

    // Collects option words until a round finds none. Commas are optional and a trailing one is
    // swallowed; GRAYED, CHECKED gives 0x1 | 0x8 = 0x9.
    uint16_t MenuOptions()
    {
        static const std::pair<const char*, uint16_t> kOptions[] = {
            {"GRAYED", 0x1}, {"INACTIVE", 0x2}, {"CHECKED", 0x8}, {"MENUBARBREAK", 0x20},
            {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
        uint16_t flags = 0;
        for (;;) {
            TakePunct(",");
            bool found = false;
            for (auto& [word, flag] : kOptions)
                if (TakeWord(word)) {
                    flags |= flag;
                    found = true;
                }
            if (!found)
                return flags;
        }
    }

    // Writes one level of a menu and calls itself for each POPUP, whose items land directly after
    // the popup's own entry. The depth limit turns endless nesting into an error instead of
    // exhausting the stack.
    void MenuItems(Writer& w, const char* what, int depth = 0)
    {
        if (depth > 32)
            Fail("menus nested too deeply");
        Begin();
        // An offset and not a pointer, because w.bytes may move as it grows. Each level has its
        // own, so returning from a submenu leaves the outer level's mark on the popup entry.
        size_t lastFlags = 0;
        bool any = false;
        while (!IsEnd()) {
            if (AtEnd())
                Fail(std::string(what) + " is not closed");
            any = true;
            if (TakeWord("MENUITEM")) {
                lastFlags = w.bytes.size();
                if (TakeWord("SEPARATOR")) {
                    w.U16(0);
                    w.U16(0);
                    w.Str("");
                    continue;
                }
                std::string text = Utf8String("menu text");
                Comma();
                uint16_t id = Word16("menu id");
                uint16_t flags = MenuOptions();
                w.U16(flags);
                w.U16(id);
                w.Str(text);
            } else if (TakeWord("POPUP")) {
                lastFlags = w.bytes.size();
                std::string text = Utf8String("popup text");
                uint16_t flags = MenuOptions();
                // 0x10 marks a popup. Its entry has no id, so a reader must test this bit before
                // it knows whether an id or the text comes next.
                w.U16(flags | 0x10);
                w.Str(text);
                MenuItems(w, "POPUP", depth + 1);
            } else {
                Fail(Cur().kind == TokenKind::Identifier ? "unsupported menu statement " + Cur().text
                                                         : "menu item expected before '" + Cur().text + "'");
            }
        }
        // An empty level would have no item to carry the end mark, and the line below would put it
        // on the first byte of the menu.
        if (!any)
            Fail(std::string(what) + " without items");
        ++pos_;
        // Flags are stored low byte first, so the byte at lastFlags holds 0x80. A last item "Exit"
        // with id 100 becomes 80 00 64 00 45 78 69 74 00.
        w.bytes[lastFlags] |= 0x80;
    }

    // Accelerator entries: 16-bit flags (FVIRTKEY 1, FNOINVERT 2, FSHIFT 4, FCONTROL 8, FALT 16,
    // 0x80 on the last), key, command and 16 bits of padding.
    void Accelerators(const ResId& name, const Location& at)
    {
        MemoryOptions();
        uint16_t lang = CommonStatements();
        Begin();
        Writer w;
        size_t last = 0;
        bool any = false;
        while (!IsEnd()) {
            if (AtEnd())
                Fail("ACCELERATORS is not closed");
            Location eat = Where();
            bool isText = Cur().kind == TokenKind::String;
            std::string text;
            int64_t key = 0;
            if (isText) {
                text = (*t_)[pos_++].text;
                // The length is tested first, so back() is not called on an empty text.
                if (!(text.size() == 1 || (text.size() == 2 && text[0] == '^')) ||
                    static_cast<unsigned char>(text.back()) >= 0x80)
                    throw CompileError(eat, "accelerator key must be one ASCII character or ^ and a letter");
            } else {
                key = Expr();
                if (key < 0 || key > 0xFFFF)
                    throw CompileError(eat, "accelerator key out of range");
            }
            Comma();
            uint16_t cmd = Word16("command id");
            uint16_t flags = 0;
            bool ascii = false;
            // Each comma must be followed by an option, so a trailing comma is an error here,
            // unlike in a menu.
            while (TakePunct(",")) {
                if (TakeWord("VIRTKEY"))
                    flags |= 1;
                else if (TakeWord("ASCII"))
                    ascii = true;
                else if (TakeWord("NOINVERT"))
                    flags |= 2;
                else if (TakeWord("SHIFT"))
                    flags |= 4;
                else if (TakeWord("CONTROL"))
                    flags |= 8;
                else if (TakeWord("ALT"))
                    flags |= 0x10;
                else
                    Fail(AtEnd() ? "accelerator option expected" : "unsupported accelerator option " + Cur().text);
            }
            if (ascii && (flags & 1))
                throw CompileError(eat, "accelerator is both ASCII and VIRTKEY");
            // A text key can be worked out just now, because whether it is a virtual key is known
            // after the options. A numeric key is stored as given.
            if (isText) {
                char c = text.back();
                if (text.size() == 2) {
                    if (flags & 1)
                        throw CompileError(eat, "^ keys are ASCII keys");
                    char u = static_cast<char>(toupper(static_cast<unsigned char>(c)));
                    if (u < 'A' || u > 'Z')
                        throw CompileError(eat, "^ takes a letter");
                    // ^C gives 'C' - 'A' + 1 = 3, the control character, and ^c gives the same.
                    key = u - 'A' + 1;
                } else {
                    // Virtual key codes of letters are the upper-case ones, so "a" becomes 0x41
                    // with VIRTKEY and stays 0x61 without it.
                    key = (flags & 1) ? toupper(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c);
                }
            }
            last = w.bytes.size();
            any = true;
            w.U16(flags);
            w.U16(static_cast<uint32_t>(key));
            w.U16(cmd);
            w.U16(0);
        }
        ++pos_;
        if (!any)
            throw CompileError(at, "ACCELERATORS without entries");
        // The mark goes on the last entry, so there has to be one; the check above refuses an
        // empty table.
        w.bytes[last] |= 0x80;
        Add(Ord(RT_ACCELERATOR), name, lang, std::move(w.bytes), at);
    }

    // Toolbar: 16-bit version 1, button width and height, count, then the command ids (0 for a
    // separator).
    void Toolbar(const ResId& name, const Location& at)
    {
        MemoryOptions();
        // The button size comes before any LANGUAGE statement, so CommonStatements must run after
        // these reads.
        uint16_t width = Word16("button width");
        Comma();
        uint16_t height = Word16("button height");
        uint16_t lang = CommonStatements();
        Begin();
        std::vector<uint16_t> ids;
        while (!IsEnd()) {
            if (AtEnd())
                Fail("TOOLBAR is not closed");
            if (TakeWord("BUTTON"))
                ids.push_back(Word16("button id"));
            else if (TakeWord("SEPARATOR"))
                ids.push_back(0);
            else
                Fail(Cur().kind == TokenKind::Identifier ? "unsupported toolbar statement " + Cur().text
                                                         : "BUTTON or SEPARATOR expected");
        }
        ++pos_;
        Writer w;
        w.U16(1);
        w.U16(width);
        w.U16(height);
        // BUTTON 100, SEPARATOR, BUTTON 101 gives a count of 3 and the ids 100, 0, 101. An empty
        // toolbar is accepted and has a count of 0.
        w.U16(static_cast<uint32_t>(ids.size()));
        for (uint16_t id : ids)
            w.U16(id);
        Add(Ord(RT_TOOLBAR), name, lang, std::move(w.bytes), at);
    }
};

}  // namespace

std::vector<Resource> ParseScripts(const std::vector<std::vector<Token>>& scripts, Preprocessor& pre)
{
    // One parser for all scripts, so duplicates are found across them and image numbers do not
    // restart. The order of the scripts therefore decides which numbers the images get.
    Parser parser(pre);
    for (const auto& tokens : scripts)
        parser.Script(tokens);
    return parser.Finish();
}

}  // namespace rescomp
