/*
 * Builds syntax tree nodes on the heap and returns raw pointers that the caller must own;
 * operatorTree also takes ownership of its operands.
 */
#include "frontends/sql/syntax_tree.h"

SSC_Tree* columnTree(std::string correlation, std::string attribute) {
    SSC_Tree* tree = new SSC_Tree;
    tree->node = std::make_unique<SSC_RelSpec>(std::move(correlation), std::move(attribute));
    return tree;
}

SSC_Tree* operatorTree(SqlOperator code, SSC_Tree* left, SSC_Tree* right) {
    SSC_Tree* tree = new SSC_Tree;
    tree->node = std::make_unique<SSC_Operator>(code);
    tree->left.reset(left);
    tree->right.reset(right);
    return tree;
}
