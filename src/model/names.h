// Terms and the three interning tables of the program model.
//
//   TERM         a variable, symbolic constant, integer or the null constant,
//                as {type, value}; names and numbers live in the tables below.
//   CONSTANTS    symbolic constants (names and quoted strings) -> dense index
//   INTEGERS     32-bit integers -> dense index
//   PREDICATES   predicate names -> dense number, with kind, arity, internal flag
//
// Indices are dense from 0 in order of first registration and never change.
// The tables are process-wide and live until exit, or until clearNameTables.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum TermType : int32_t { TERM_VARIABLE = 0, TERM_CONSTANT = 1, TERM_INTEGER = 2, TERM_NULL = 3 };

struct TERM {
    int32_t type = TERM_NULL;
    int32_t value = 0;

    static TERM variable(int32_t number) { return {TERM_VARIABLE, number}; }
    static TERM constant(int32_t index) { return {TERM_CONSTANT, index}; }
    static TERM integer(int32_t number);  // interns the number
    static TERM null() { return {TERM_NULL, 0}; }

    bool isVariable() const { return type == TERM_VARIABLE; }
    bool operator==(const TERM& o) const { return type == o.type && value == o.value; }
    bool operator!=(const TERM& o) const { return !(*this == o); }

    // Variables < constants < integers < null; constants by interning order,
    // integers by their numbers.
    static int compare(TERM a, TERM b);
    static std::ostream& print(TERM t, std::ostream& out);
    // The number of an integer term.
    int32_t number() const;
};

std::ostream& operator<<(std::ostream& out, TERM t);

// Hash of a term: constants give their index, integers the constant count plus
// their number, variables and the null constant 0 (unsigned wrap-around).
uint32_t termHash(TERM t);

// Empties the three tables (built-ins included), for a process that runs
// unrelated programs one after another, as the unit tests do; a run of the
// binary never calls it.
void clearNameTables();

class CONSTANTS {
  public:
    static unsigned add(std::string_view name);
    static const std::string& name(unsigned index) { return *byIndex()[index]; }
    static unsigned count() { return (unsigned)byIndex().size(); }
    // The index of a constant, or -1 when it is not interned.
    static long find(std::string_view name);

  private:
    friend void clearNameTables();
    static std::vector<const std::string*>& byIndex();
};

class INTEGERS {
  public:
    static unsigned add(int32_t number);
    static int32_t number(unsigned index) { return byIndex()[index]; }
    static unsigned count() { return (unsigned)byIndex().size(); }

  private:
    friend void clearNameTables();
    static std::vector<int32_t>& byIndex();
};

enum PredicateKind : int32_t {
    KIND_OPEN = 0,
    KIND_EDB = 1,
    KIND_IDB = 2,
    KIND_BUILTIN = 3,
    KIND_AGGREGATE = 4,
    KIND_UNCHECKED = 5
};

// The built-in predicates hold numbers 0 to 9 in this order.
enum BuiltinPredicate : unsigned {
    BUILTIN_EQ = 0,
    BUILTIN_NE,
    BUILTIN_LT,
    BUILTIN_GT,
    BUILTIN_LE,
    BUILTIN_GE,
    BUILTIN_INT,
    BUILTIN_SUCC,
    BUILTIN_PLUS,
    BUILTIN_TIMES,
    BUILTIN_COUNT
};
extern const char* const builtinNames[BUILTIN_COUNT];
extern const unsigned builtinArities[BUILTIN_COUNT];

class PREDICATES {
  public:
    // Looks a predicate up or registers it. The result is false when the
    // arity differs from the recorded one, or when two different non-zero
    // kinds meet; an open kind (0) is filled in by the first definite kind.
    static std::pair<unsigned, bool> add(std::string_view name, unsigned arity, PredicateKind kind);
    static const std::string& name(unsigned p) { return *table().names[p]; }
    static PredicateKind kind(unsigned p) { return (PredicateKind)table().kinds[p]; }
    static void setKind(unsigned p, PredicateKind kind) { table().kinds[p] = kind; }
    static unsigned arity(unsigned p) { return table().arities[p]; }
    static void setArity(unsigned p, unsigned arity) { table().arities[p] = arity; }
    static bool isInternal(unsigned p) { return table().internal[p]; }
    // For predicates a rewriting makes up under names a user could have written.
    static void markInternal(unsigned p) { table().internal[p] = true; }
    static unsigned count() { return (unsigned)table().names.size(); }
    // The number of a predicate, or -1 when it is not registered.
    static long find(std::string_view name);
    // Gives predicate p a further name, under which it is printed from now
    // on; the old name still finds it.
    static void rename(unsigned p, std::string_view name);
    static bool isBuiltin(unsigned p) { return p < BUILTIN_COUNT; }
    // Registers the ten built-ins as predicates 0 to 9.
    static void registerBuiltins();

    // True for names the answer printers hide: "\"_...", "aux#...", "#...", "__...".
    static bool isInternalName(std::string_view name);

  private:
    friend void clearNameTables();
    struct Table {
        std::vector<const std::string*> names;
        std::vector<int32_t> kinds;
        std::vector<uint32_t> arities;
        std::vector<bool> internal;
    };
    static Table& table();
};
