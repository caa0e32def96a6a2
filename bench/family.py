"""What the instance generators of bench/ and their runners share: the peer's
syntax, the command line of a generator, the instance files, the answer sets
read back from either solver, and the peer as the checkers' oracle.

A generator module gen_NAME.py has
  generate(size, seed) -> the instance in quarn's language, a list of lines
  peer(size, seed)     -> (optional) the instance in the peer's language, as text,
                          where the translation below does not fit
  check(atoms, size, seed, cost) -> None, or what is wrong with an answer set
and ends with "main(__doc__, generate, peer)"; the same size and seed give
the same instance.
"""
import os
import re
import subprocess
import sys


def to_peer(lines):
    """The peer's (clingo's) syntax of quarn lines that use no more than
    disjunction and weak constraints: "v" becomes ";", "[W:L]" becomes
    "[W@L,T...]" with the variables of the body as the tuple that keeps
    violations apart."""
    out = []
    for line in lines:
        m = re.match(r":~ (.*)\. \[(\w+):(\d+)\]$", line)
        if m:
            terms = sorted(set(re.findall(r"\b[A-Z]\w*", m.group(1))))
            out.append(":~ %s. [%s@%s%s]" % (m.group(1), m.group(2), m.group(3), "".join("," + t for t in terms)))
        else:
            out.append(line.replace(" v ", " ; "))
    return "\n".join(out) + "\n"


def peer_text(module, size, seed):
    """The peer's instance of a generator module."""
    if hasattr(module, "peer"):
        return module.peer(size, seed)
    return to_peer(module.generate(size, seed))


def write_instance(module, size, seed, directory):
    """The instance of a generator module in both languages, as files p.dl
    (quarn's) and p.lp (the peer's) in directory; returns their paths."""
    dl, lp = os.path.join(directory, "p.dl"), os.path.join(directory, "p.lp")
    with open(dl, "w") as f:
        f.write("\n".join(module.generate(size, seed)) + "\n")
    with open(lp, "w") as f:
        f.write(peer_text(module, size, seed))
    return dl, lp


def main(doc, generate, peer=None):
    """Command line of a generator: SIZE [SEED] [--clingo]."""
    args = [a for a in sys.argv[1:] if a != "--clingo"]
    if not 1 <= len(args) <= 2:
        sys.stderr.write(doc.strip() + "\n")
        sys.exit(2)
    size, seed = int(args[0]), int(args[1]) if len(args) > 1 else 1
    if "--clingo" in sys.argv:
        sys.stdout.write(peer(size, seed) if peer else to_peer(generate(size, seed)))
    else:
        sys.stdout.write("\n".join(generate(size, seed)) + "\n")


def split_atoms(text):
    """The atoms of "a, p(1,b), q" (commas inside terms kept)."""
    atoms, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            atoms.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        atoms.append(text[start:].strip())
    return atoms


def quarn_answer(out):
    """(atoms of the first answer set or the best model, or None; cost at level 1 or None;
    choice points) from quarn's output with -stats."""
    answer = re.search(r"^(?:Best model: )?\{(.*)\}$", out, re.M)
    cost = re.search(r"Cost \(\[Weight:Level\]\): <\[(\d+):1\]>", out)
    choices = re.search(r"Choice Points\s*: (\d+)", out)
    return (split_atoms(answer.group(1)) if answer else None, int(cost.group(1)) if cost else None,
            int(choices.group(1)) if choices else 0)


def peer_answer(out):
    """(atoms of the last answer set, or None; its cost or None) from the peer's default output."""
    answers = re.findall(r"^Answer: \d+\n(.*)$", out, re.M)
    cost = re.findall(r"^Optimization: (\d+)", out, re.M)
    if not re.search(r"^(SATISFIABLE|OPTIMUM FOUND)$", out, re.M) or not answers:
        return None, None
    return answers[-1].split(), int(cost[-1]) if cost else None


def problem_if_peer_finds(program, problem):
    """For a checker that reduces its question to a program (lines in the
    peer's syntax) whose answer sets are counterexamples: problem when the
    peer finds one, None when it shows there is none."""
    run = subprocess.run(["clingo", "-q", "-W", "none"], input="\n".join(program) + "\n", capture_output=True,
                         text=True)
    if run.returncode not in (10, 20):
        return "the check did not run: %s" % run.stderr.strip()[:80]
    return problem if run.returncode == 10 else None


def arguments(atom):
    """The arguments of "p(1,b)" as strings: ["1", "b"]."""
    return split_atoms(atom[atom.index("(") + 1:-1]) if "(" in atom else []
