"""The station's floor plan as a grid of half-metre cells, and what follows from it.

Rooms (one or more rectangles each) and corridors (bending centre lines of a fixed width, and
junction squares where they meet) are painted into the grid, rooms first; a corridor paints only
cells no room holds. The walls, doorways and corridor floors are then read off the grid, so any
shape the plan draws gets closed walls:

- a floor cell beside an empty cell gets a wall on that edge, outside the floor, so rooms and
  corridors keep their whole width; a wall run turning round an outer corner is lengthened by
  the wall's thickness so the corner is closed;
- a room cell beside a corridor cell is a doorway (every doorway is one corridor wide);
- corridor and junction cells beside each other are open floor (the corridors meet there).

make_station.py turns these into scene objects and refuses a plan whose furniture stands in a
doorway, in front of a station or in a room's middle.
"""

CELL = 0.5


def _spans(indices):
    """Sorted whole numbers as runs of consecutive ones: [(first, last + 1), ...]."""
    out = []
    for i in indices:
        if out and out[-1][1] == i:
            out[-1][1] = i + 1
        else:
            out.append([i, i + 1])
    return [tuple(r) for r in out]


def _cells(x0, z0, x1, z1):
    i0, i1 = round(x0 / CELL), round(x1 / CELL)
    j0, j1 = round(z0 / CELL), round(z1 / CELL)
    for i in range(min(i0, i1), max(i0, i1)):
        for j in range(min(j0, j1), max(j0, j1)):
            yield i, j


class Plan:
    """Cells labelled ("room", name) or ("corridor", name)."""

    def __init__(self, rooms, corridors, junctions, width):
        self.width = width
        self.cells = {}
        for name, rects in rooms:
            for r in rects:
                for c in _cells(*r):
                    if c in self.cells:
                        raise ValueError(f"room {name} overlaps {self.cells[c][1]} at {c}")
                    self.cells[c] = ("room", name)
        half = width / 2
        for name, (cx, cz, size) in junctions:
            for c in _cells(cx - size / 2, cz - size / 2, cx + size / 2, cz + size / 2):
                self.cells.setdefault(c, ("corridor", name))
        for name, points in corridors:
            for (ax, az), (bx, bz) in zip(points, points[1:]):
                if ax != bx and az != bz:
                    raise ValueError(f"corridor {name} bends off the grid at {(ax, az)} -> {(bx, bz)}")
                # Each leg runs half a width past its ends so bends and joins are filled.
                x0, x1 = min(ax, bx) - half, max(ax, bx) + half
                z0, z1 = min(az, bz) - half, max(az, bz) + half
                for c in _cells(x0, z0, x1, z1):
                    self.cells.setdefault(c, ("corridor", name))

    def at(self, x, z):
        """The label of the cell under world point (x, z), or None outside the station."""
        import math
        return self.cells.get((math.floor(x / CELL), math.floor(z / CELL)))

    # -----------------------------------------------------------------------------------------
    def edges(self):
        """Boundary edges: (kind, side, line, start, owner, other) with kind "wall" or "door".
        `side` is the floor cell's side the edge is on ("n" +z, "s" -z, "e" +x, "w" -x), `line`
        the edge's fixed coordinate, `start` its cell index along it."""
        out = []
        for (i, j), label in self.cells.items():
            for side, (di, dj) in (("e", (1, 0)), ("w", (-1, 0)), ("n", (0, 1)), ("s", (0, -1))):
                other = self.cells.get((i + di, j + dj))
                line = ((i + (di > 0)) if di else (j + (dj > 0))) * CELL
                along = j if di else i
                if other is None:
                    out.append(("wall", side, line, along, label, None))
                elif label[0] == "room" and other[0] == "corridor":
                    out.append(("door", side, line, along, label, other))
                elif label[0] == "room" and other[0] == "room" and other != label:
                    raise ValueError(f"rooms {label[1]} and {other[1]} touch at {(i, j)}: join them by a corridor")
        return out

    def runs(self, kind):
        """Edges of `kind` merged into straight runs: (side, line, lo, hi, owner, other)."""
        groups = {}
        for k, side, line, along, owner, other in self.edges():
            if k == kind:
                groups.setdefault((side, line, owner, other), []).append(along)
        out = []
        for (side, line, owner, other), idx in groups.items():
            for a, b in _spans(sorted(idx)):
                out.append((side, line, a * CELL, b * CELL, owner, other))
        return sorted(out, key=lambda r: (r[4], r[0], r[1], r[2]))

    def outer_corner(self, side, line, at, step):
        """Whether a wall run on `side` at `line` ending at `at` (going the way of `step`, +1 or
        -1) turns round an outer corner there: the floor ends and nothing lies beyond."""
        c = CELL / 2
        ahead = at + step * c
        if side in ("n", "s"):
            inside = line - c if side == "n" else line + c
            outside = line + c if side == "n" else line - c
            return self.at(ahead, inside) is None and self.at(ahead, outside) is None
        inside = line - c if side == "e" else line + c
        outside = line + c if side == "e" else line - c
        return self.at(inside, ahead) is None and self.at(outside, ahead) is None

    def walls(self, thickness):
        """Wall boxes outside the floor: (owner, side, centre x, centre z, size x, size z, run
        start, run end); the run is the floor edge the wall faces, without the corners."""
        out = []
        for side, line, lo, hi, owner, _ in self.runs("wall"):
            a = lo - (thickness if self.outer_corner(side, line, lo, -1) else 0)
            b = hi + (thickness if self.outer_corner(side, line, hi, +1) else 0)
            off = thickness / 2 if side in ("n", "e") else -thickness / 2
            if side in ("n", "s"):
                out.append((owner, side, (a + b) / 2, line + off, b - a, thickness, lo, hi))
            else:
                out.append((owner, side, line + off, (a + b) / 2, thickness, b - a, lo, hi))
        return out

    def doors(self):
        """Doorways between a room and a corridor: (room, corridor, side, line, from, to)."""
        out = []
        for side, line, lo, hi, owner, other in self.runs("door"):
            if abs((hi - lo) - self.width) > 1e-6:
                raise ValueError(f"doorway of {owner[1]} to {other[1]} on its {side} side is {hi - lo} m wide, "
                                 f"not one corridor ({self.width} m)")
            out.append((owner[1], other[1], side, line, lo, hi))
        return out

    def solid_beside(self, room_name, side, line, at, step):
        """Metres of the room's own wall along `line` from `at` going the way of `step`."""
        length, c = 0.0, CELL / 2
        pos = at + step * c
        while True:
            if side in ("n", "s"):
                inside = self.at(pos, line - c if side == "n" else line + c)
                outside = self.at(pos, line + c if side == "n" else line - c)
            else:
                inside = self.at(line - c if side == "e" else line + c, pos)
                outside = self.at(line + c if side == "e" else line - c, pos)
            if inside != ("room", room_name) or outside is not None:
                return length
            length += CELL
            pos += step * CELL

    def floor_rects(self, name):
        """The cells of one corridor or junction as few rectangles (x0, z0, x1, z1): rows of
        cells merged, then equal rows stacked."""
        mine = sorted(c for c, label in self.cells.items() if label == ("corridor", name))
        rows = {}
        for i, j in mine:
            rows.setdefault(j, []).append(i)
        spans = {}
        for j, xs in rows.items():
            for span in _spans(sorted(xs)):
                spans.setdefault(span, []).append(j)
        rects = []
        for (i0, i1), js in spans.items():
            for j0, j1 in _spans(sorted(js)):
                rects.append((i0 * CELL, j0 * CELL, i1 * CELL, j1 * CELL))
        return sorted(rects)


# ---------------------------------------------------------------------------------------------
# Keeping the ways clear

def overlap(a, b, margin=0.0):
    """Whether two rectangles (x0, z0, x1, z1) overlap by more than `margin`."""
    return (min(a[2], b[2]) - max(a[0], b[0]) > margin) and (min(a[3], b[3]) - max(a[1], b[1]) > margin)

