#!/usr/bin/env bash
# Checks the rule for type names: the system's own nouns are written in
# capitals, every other project type in CamelCase. Lists each class, struct,
# union, enum or alias of src/, tests/ and bench/ whose name is written in
# capitals but is none of the nouns below, and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

nouns="
    AGGREGATEATOM AGGREGATEELEMENT AGGREGATEFUNCTION ATOM ATOMSTORE BACKJUMPINFO
    CANDIDATE CANDIDATERANGE COMPONENT COMPONENTRULES CONJUNCTION CONSTANTS
    CONSTRAINT COST COUNTFUNCTION DEPEDGE DEPGRAPH DERIVEDATOMS DIRECTIVE
    FIRSTARGINDEX GATOM GCONJUNCTION GCONSTRAINT GDG GLITERAL GRULE GUARD
    GWEAKCONSTRAINT HEURISTICVALUE HYPOTHESIS INSTANTIATOR INTEGERS
    INTERPRETATION LITERAL LITERALSTATE LOOKAHEAD MAXFUNCTION MINFUNCTION
    MODELCALLBACK MODELGENERATOR OBJECT ODBCDIRECTIVE ORDEREDBODY
    PARSEDAGGREGATE PLANARGUMENTS PLANBODYLITERAL PLANCACHE PLANKEY PLANLITERAL
    PLANSTATEMENT PREDICATEINDEX PREDICATES RULE SUBSTITUTION SUMFUNCTION TERM
    TERMMAPPING TIMER TIMESFUNCTION TRAIL WEAKCONSTRAINT WEIGHTLEVEL
"
allowed=" $(echo $nouns) "

# A declaration names its type right after the keyword and goes on with a
# brace, a colon, a semicolon, "final" or the line end, which leaves out
# template parameters ("class F>", "class F,").
name='[A-Z][A-Z0-9_]{2,}'
declaration="\\b(class|struct|union|enum|enum class|enum struct)[[:space:]]+$name[[:space:]]*(\$|[{:;]|final\\b)"
alias="\\busing[[:space:]]+$name[[:space:]]*="

status=0
while read -r place type; do
    if [[ "$allowed" != *" $type "* ]]; then
        echo "$place: $type is no noun of the system: write it in CamelCase"
        status=1
    fi
done < <(grep -rnoE --include='*.h' --include='*.cpp' --include='*.y' --include='*.l' --include='*.inc' \
    -e "$declaration" -e "$alias" src tests bench |
    sed -E "s/^([^:]*:[0-9]+):(.*[[:space:]])?($name)[[:space:]]*([{:;=]|final|\$).*/\\1 \\3/")
exit $status
