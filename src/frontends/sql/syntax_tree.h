// Syntax trees of the SQL front end: select items and WHERE conditions.
//
//   SSC_Node      a tree node: a column reference or an operator.
//   SSC_RelSpec   a column reference: correlation (empty when unqualified) and
//                 attribute.
//   SSC_Operator  an operator by its code (SqlOperator).
//   SSC_Tree      a node with up to two children: a column reference has none,
//                 a binary operator both, the negation only a left one. A tree
//                 without a node is the empty tree: a missing condition, or a
//                 numeric literal, which the translation refuses.
//
// registerSelectItem gives a select item its variable in the rule being built
// (translation.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

enum SqlOperator : int {
    OP_EQUAL = 0,
    OP_OR = 6,
    OP_AND = 7,
    OP_ADD = 9,
    OP_SUBTRACT = 10,
    OP_MULTIPLY = 11,
    OP_DIVIDE = 12,
    OP_NEGATE = 13
};

// The codes of the comparison token; only equality is translated.
enum SqlComparison : int {
    COMPARE_EQUAL = 0,
    COMPARE_NOT_EQUAL,
    COMPARE_LESS,
    COMPARE_GREATER,
    COMPARE_LESS_EQUAL,
    COMPARE_GREATER_EQUAL
};

class SSC_Node {
  public:
    enum NodeType : int { COLUMN_REFERENCE = 0, OPERATOR = 1 };

    explicit SSC_Node(NodeType type) : nodeType(type) {}
    virtual void registerSelectItem() = 0;
    virtual ~SSC_Node() = default;

    NodeType nodeType;
};

class SSC_RelSpec : public SSC_Node {
  public:
    SSC_RelSpec(std::string correlation, std::string attribute)
        : SSC_Node(COLUMN_REFERENCE), correlation(std::move(correlation)), attribute(std::move(attribute)) {}
    void registerSelectItem() override;

    std::string correlation;
    std::string attribute;
};

class SSC_Operator : public SSC_Node {
  public:
    explicit SSC_Operator(SqlOperator code) : SSC_Node(OPERATOR), operatorCode(code) {}
    void registerSelectItem() override;

    SqlOperator operatorCode;
};

struct SSC_Tree {
    std::unique_ptr<SSC_Node> node;
    std::unique_ptr<SSC_Tree> left;
    std::unique_ptr<SSC_Tree> right;

    bool empty() const { return node == nullptr; }
};

// A column reference as a tree.
SSC_Tree* columnTree(std::string correlation, std::string attribute);
// An operator applied to one operand (right == nullptr) or two; takes both.
SSC_Tree* operatorTree(SqlOperator code, SSC_Tree* left, SSC_Tree* right);

using SelectList = std::vector<std::unique_ptr<SSC_Tree>>;
