#include "model/names.h"

#include <deque>

namespace {

struct NameMap {
    std::unordered_map<std::string_view, unsigned> index;
};

NameMap& constantMap() {
    static NameMap m;
    return m;
}
NameMap& predicateMap() {
    static NameMap m;
    return m;
}
std::unordered_map<int32_t, unsigned>& integerMap() {
    static std::unordered_map<int32_t, unsigned> m;
    return m;
}

}  // namespace

const char* const builtinNames[BUILTIN_COUNT] = {"==", "!=", "<", ">", "<=", ">=", "#int", "#succ", "+", "*"};
const unsigned builtinArities[BUILTIN_COUNT] = {2, 2, 2, 2, 2, 2, 1, 2, 3, 3};

TERM TERM::integer(int32_t number) {
    return {TERM_INTEGER, (int32_t)INTEGERS::add(number)};
}

int32_t TERM::number() const {
    return INTEGERS::number((unsigned)value);
}

int TERM::compare(TERM a, TERM b) {
    if (a.type != b.type) return a.type - b.type;
    if (a.value == b.value) return 0;  // interned: the same index is the same term
    switch (a.type) {
        case TERM_VARIABLE:
        case TERM_CONSTANT:
            return a.value < b.value ? -1 : a.value > b.value;
        case TERM_INTEGER: {
            int32_t x = a.number(), y = b.number();
            return x < y ? -1 : x > y;
        }
        default:
            return 0;
    }
}

std::ostream& TERM::print(TERM t, std::ostream& out) {
    switch (t.type) {
        case TERM_VARIABLE:
            return out << '_' << (uint32_t)t.value;
        case TERM_CONSTANT:
            return out << CONSTANTS::name((unsigned)t.value);
        case TERM_INTEGER:
            return out << t.number();
        default:
            return out << "NullConst";
    }
}

std::ostream& operator<<(std::ostream& out, TERM t) {
    return TERM::print(t, out);
}

uint32_t termHash(TERM t) {
    switch (t.type) {
        case TERM_CONSTANT:
            return (uint32_t)t.value;
        case TERM_INTEGER:
            return CONSTANTS::count() + (uint32_t)t.number();
        default:
            return 0;
    }
}

std::vector<const std::string*>& CONSTANTS::byIndex() {
    static std::vector<const std::string*> v;
    return v;
}

// The names live in a deque, so the views used as map keys stay valid.
static std::deque<std::string>& ownedNames() {
    static std::deque<std::string> names;
    return names;
}

static std::pair<unsigned, bool> intern(NameMap& map, std::vector<const std::string*>& byIndex,
                                        std::string_view name) {
    auto it = map.index.find(name);
    if (it != map.index.end()) return {it->second, false};
    ownedNames().emplace_back(name);
    const std::string& owned = ownedNames().back();
    unsigned index = (unsigned)byIndex.size();
    byIndex.push_back(&owned);
    map.index.emplace(std::string_view(owned), index);
    return {index, true};
}

unsigned CONSTANTS::add(std::string_view name) {
    return intern(constantMap(), byIndex(), name).first;
}

long CONSTANTS::find(std::string_view name) {
    auto it = constantMap().index.find(name);
    return it == constantMap().index.end() ? -1 : (long)it->second;
}

std::vector<int32_t>& INTEGERS::byIndex() {
    static std::vector<int32_t> v;
    return v;
}

unsigned INTEGERS::add(int32_t number) {
    auto [it, inserted] = integerMap().emplace(number, (unsigned)byIndex().size());
    if (inserted) byIndex().push_back(number);
    return it->second;
}

PREDICATES::Table& PREDICATES::table() {
    static Table t;
    return t;
}

bool PREDICATES::isInternalName(std::string_view name) {
    return name.starts_with("\"_") || name.starts_with("aux#") || name.starts_with("#") ||
           name.starts_with("__");
}

std::pair<unsigned, bool> PREDICATES::add(std::string_view name, unsigned arity, PredicateKind kind) {
    Table& t = table();
    auto [p, isNew] = intern(predicateMap(), t.names, name);
    if (isNew) {
        t.kinds.push_back(kind);
        t.arities.push_back(arity);
        t.internal.push_back(kind != KIND_BUILTIN && isInternalName(name));
        return {p, true};
    }
    if (t.arities[p] != arity) return {p, false};
    if (kind == KIND_OPEN || t.kinds[p] == kind) return {p, true};
    if (t.kinds[p] == KIND_OPEN) {
        t.kinds[p] = kind;
        return {p, true};
    }
    return {p, false};
}

long PREDICATES::find(std::string_view name) {
    auto it = predicateMap().index.find(name);
    return it == predicateMap().index.end() ? -1 : (long)it->second;
}

void PREDICATES::rename(unsigned p, std::string_view name) {
    ownedNames().emplace_back(name);
    const std::string& owned = ownedNames().back();
    table().names[p] = &owned;
    predicateMap().index.emplace(std::string_view(owned), p);
}

void PREDICATES::registerBuiltins() {
    for (unsigned b = 0; b < BUILTIN_COUNT; ++b) add(builtinNames[b], builtinArities[b], KIND_BUILTIN);
}

void clearNameTables() {
    constantMap().index.clear();
    predicateMap().index.clear();
    integerMap().clear();
    CONSTANTS::byIndex().clear();
    INTEGERS::byIndex().clear();
    PREDICATES::table() = PREDICATES::Table();
    ownedNames().clear();
}
