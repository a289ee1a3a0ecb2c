"""The two charts of bench/chart, from the CSV rows of qev-bench --csv."""
import csv
import os
import sys
from collections import OrderedDict

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402

# SVG text stays text, and the files do not change from run to run but for
# the figures.
plt.rcParams["svg.fonttype"] = "none"
plt.rcParams["svg.hashsalt"] = "qev-bench"

SHAPES = ["numbers", "records", "strings"]


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def peers_chart(rows, path):
    """Ours over each peer, per operation (groups) and shape (panels)."""
    single = [r for r in rows if r["table"] == "single" and r["ours_over_peer"]
              and not r["operation"].endswith("floor")]
    if not single:
        return False
    peers = list(OrderedDict.fromkeys(r["who"] for r in single))
    shapes = [s for s in SHAPES if any(r["shape"] == s for r in single)]
    fig, axes = plt.subplots(len(shapes), 1, figsize=(10, 3.4 * len(shapes)),
                             squeeze=False)
    for ax, shape in zip(axes[:, 0], shapes):
        ops = list(OrderedDict.fromkeys(
            r["operation"] for r in single if r["shape"] == shape))
        width = 0.8 / len(peers)
        for i, peer in enumerate(peers):
            values = {r["operation"]: float(r["ours_over_peer"])
                      for r in single if r["shape"] == shape and r["who"] == peer}
            xs = [o + (i - (len(peers) - 1) / 2) * width
                  for o, op in enumerate(ops) if op in values]
            ys = [values[op] for op in ops if op in values]
            if xs:
                ax.bar(xs, ys, width, label=peer)
        ax.axhline(1.0, color="black", linewidth=0.8)
        ax.set_yscale("log")
        ax.set_xticks(range(len(ops)))
        ax.set_xticklabels(ops)
        ax.set_ylabel("ours / peer (docs/s)")
        ax.set_title(shape + ": above 1, we are faster")
        ax.legend(fontsize="small", ncol=3)
    fig.tight_layout()
    fig.savefig(path, metadata={"Date": None})
    return True


def threads_chart(rows, path):
    """Documents per second against threads, per operation and shape."""
    threads = [r for r in rows if r["table"] == "threads"]
    if not threads:
        return False
    shapes = [s for s in SHAPES if any(r["shape"] == s for r in threads)]
    fig, axes = plt.subplots(1, len(shapes), figsize=(5.2 * len(shapes), 4.6),
                             squeeze=False)
    for ax, shape in zip(axes[0], shapes):
        ops = list(OrderedDict.fromkeys(
            r["operation"] for r in threads if r["shape"] == shape))
        for op in ops:
            points = sorted((int(r["threads"]), float(r["docs_per_s"]))
                            for r in threads
                            if r["shape"] == shape and r["operation"] == op)
            label = op.split(" (")[0]
            ax.plot([p[0] for p in points], [p[1] for p in points],
                    marker="o", label=label)
        counts = sorted({int(r["threads"]) for r in threads})
        ax.set_xscale("log", base=2)
        ax.set_yscale("log")
        ax.set_xticks(counts)
        ax.set_xticklabels([str(c) for c in counts])
        ax.set_xlabel("threads")
        ax.set_ylabel("docs/s, all threads")
        ax.set_title(shape)
        ax.grid(True, which="both", linewidth=0.3)
        ax.legend(fontsize="x-small")
    fig.tight_layout()
    fig.savefig(path, metadata={"Date": None})
    return True


def main():
    out = sys.argv[1]
    rows = [row for path in sys.argv[2:] for row in read_rows(path)]
    os.makedirs(out, exist_ok=True)
    drawn = []
    if peers_chart(rows, os.path.join(out, "performance-peers.svg")):
        drawn.append("performance-peers.svg")
    if threads_chart(rows, os.path.join(out, "performance-threads.svg")):
        drawn.append("performance-threads.svg")
    if not drawn:
        sys.exit("no figures to draw in " + " ".join(sys.argv[2:]))
    print("wrote " + ", ".join(os.path.join(out, d) for d in drawn))


if __name__ == "__main__":
    main()
