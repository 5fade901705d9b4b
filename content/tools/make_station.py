#!/usr/bin/env python3
"""Builds the station play level and the lobby from the plan in this file.

    python3 content/tools/make_station.py          # writes content/scenes/{Station,Lobby}.json

The station ("Tern Relay") is eleven rooms of different sizes and shapes (halls with bays and
wings), each known by its landmark, joined by corridors that bend, meet at four junctions, close
loops and end in two dead ends; about 68 m by 59 m, centred on the origin. station_plan.py lays
the plan on a grid and reads the walls and doorways off it. Everything is made of primitives:
floors and walls are scaled boxes with a BoxCollider of size 1 (the collider follows the object's
scale) and a MeshRenderer. The places the game puts its components on (spawn points, patrol points, hiding
spots, task and challenge stations) are plain objects under named containers, each with a
LevelMarker that carries its kind and id; docs/content.md describes the conventions.
Edit the plan, run the script, commit both the script and the JSON it writes.
"""
import json
import os
import re

import station_minigames
import station_plan

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.normpath(os.path.join(HERE, "..", "scenes"))

WALL_H = 3.0      # wall height
WALL_T = 0.3      # wall thickness
CORRIDOR_W = 3.0  # corridor clear width
DOOR_H = 2.5      # underside of a door's lintel

# Layers (content/layers.json).
DEFAULT, GROUND, WALLS, HIDE, TASK, TASK_CONTROLS = 0, 8, 9, 12, 13, 15

# The scene view id of the tasks rig (the deck and the tasks manager share one network view).
TASKS_VIEW_ID = 40
TASKS_PATH = "Tasks"
ALARM_PATH = "Station/Alarm"

# Rooms with a wall fan turning (and the wall it hangs on, away from their doors).
FAN_ROOMS = ("Foundry", "PumpRoom", "CargoBay", "Hydroponics")

# Rooms: name, rectangles (x0, z0, x1, z1; the first is the room's main hall, whose middle is the
# room's place and whose sides the stations below are placed on; the others are its bays and
# wings), floor material, accent material.
ROOMS = [
    ("Observatory", [(-34, 16, -20, 28), (-30, 28, -24, 31)], "FloorViolet", "AccentViolet"),
    ("Archive", [(-13, 20, -3, 28)], "FloorAmber", "AccentAmber"),
    ("SignalDeck", [(3, 17, 15, 27)], "FloorCyan", "AccentCyan"),
    ("Hydroponics", [(22, 13, 34, 27)], "FloorGreen", "AccentGreen"),
    ("Foundry", [(-33, -7, -21, 7)], "FloorRust", "AccentOrange"),
    ("Atrium", [(-9, -7, 9, 7), (-5, 7, 5, 9.5), (-5, -9.5, 5, -7)], "FloorSteel", "AccentWhite"),
    ("Galley", [(20, -5, 34, 7), (20, -9, 26, -5)], "FloorMustard", "AccentYellow"),
    ("Dormitory", [(-33, -26, -23, -16)], "FloorNavy", "AccentBlue"),
    ("PumpRoom", [(-17, -27, -3, -16)], "FloorTeal", "AccentTeal"),
    ("CargoBay", [(2, -28, 16, -16)], "FloorKhaki", "AccentSand"),
    ("Clinic", [(23, -26, 33, -14)], "FloorPale", "AccentRed"),
]

# Junctions: squares where three or more corridors meet: name, centre x, centre z, side.
JUNCTIONS = [
    ("JunctionNorth", (0, 13, 5)),
    ("JunctionWest", (-15, -1, 5)),
    ("JunctionEast", (14.5, 1, 5)),
    ("JunctionSouth", (0, -13, 5)),
]

# Corridors: name, and the centre line as points (each leg along x or z; a leg ends on a room's
# wall for a doorway, or inside a junction or another corridor to meet it). The two spurs end
# in a dead end with a hiding spot.
CORRIDORS = [
    ("ObservatoryToArchive", [(-20, 25), (-13, 25)]),
    ("SignalDeckToHydroponics", [(15, 21), (22, 21)]),
    ("FoundryToObservatory", [(-24, 7), (-24, 11.5), (-29, 11.5), (-29, 16)]),
    ("FoundryToJunctionWest", [(-21, -1), (-17.5, -1)]),
    ("JunctionWestToAtrium", [(-12.5, -1), (-9, -1)]),
    ("JunctionWestToPumpRoom", [(-15, -3.5), (-15, -9), (-12, -9), (-12, -16)]),
    ("AtriumToJunctionNorth", [(0, 9.5), (0, 10.5)]),
    ("JunctionNorthToArchive", [(-2.5, 13), (-8, 13), (-8, 20)]),
    ("JunctionNorthToSignalDeck", [(2.5, 13), (7, 13), (7, 17)]),
    ("NorthSpur", [(0, 15.5), (0, 19.5)]),
    ("AtriumToJunctionEast", [(9, 1), (12, 1)]),
    ("JunctionEastToGalley", [(17, 1), (20, 1)]),
    ("EastSpur", [(14.5, -1.5), (14.5, -8)]),
    ("GalleyToHydroponics", [(28, 7), (28, 13)]),
    ("AtriumToJunctionSouth", [(0, -9.5), (0, -10.5)]),
    ("JunctionSouthToPumpRoom", [(-2.5, -13), (-6, -13), (-6, -16)]),
    ("JunctionSouthToCargoBay", [(2.5, -13), (6, -13), (6, -16)]),
    ("DormitoryToFoundry", [(-30, -16), (-30, -11.5), (-26, -11.5), (-26, -7)]),
    ("DormitoryToPumpRoom", [(-23, -21), (-17, -21)]),
    ("PumpRoomToCargoBay", [(-3, -21), (2, -21)]),  # sealed in the middle: only ghosts pass (Ghostly)
    ("CargoBayToClinic", [(16, -20), (23, -20)]),
    ("ClinicToGalley", [(31, -14), (31, -5)]),
]
SEALED_CORRIDOR = "PumpRoomToCargoBay"

# Task stations: id, room, wall side ("n", "s", "e", "w") of the room's main hall, offset along
# the wall, minigame, display name. Ids are unique and never 0.
TASKS = [
    (1, "Observatory", "n", -5.0, "ChartCourseTask", "Plot the relay course"),
    (2, "Observatory", "w", 2.0, "AlignEngineOutputTask", "Align the telescope drive"),
    (3, "Archive", "n", 3.0, "OrderedTask", "Sort the data cores"),
    (4, "SignalDeck", "n", -3.0, "CalibrateDistributorTask", "Tune the antenna array"),
    (5, "SignalDeck", "e", 3.5, "SimonSaysTask", "Repeat the beacon code"),
    (6, "Hydroponics", "n", 2.5, "CleanO2Filter", "Clear the air scrubber"),
    (7, "Hydroponics", "e", -2.0, "CounterTask", "Count the seed trays"),
    (8, "Foundry", "w", 3.0, "AlignEngineOutputTask", "Balance the smelter output"),
    (9, "Foundry", "n", -1.5, "FixWiringTask", "Rewire the furnace panel"),
    (10, "Atrium", "n", -7.0, "TimerTask", "Run the hull diagnostic"),
    (11, "Atrium", "s", -7.0, "OrderedTask", "Reset the door controller"),
    (12, "Galley", "e", 3.0, "CounterTask", "Stock the ration lockers"),
    (13, "Galley", "n", -3.0, "TimerTask", "Heat the meal printer"),
    (14, "Dormitory", "w", 1.0, "FixWiringTask", "Repair the bunk lights"),
    (15, "PumpRoom", "s", 3.0, "CalibrateDistributorTask", "Balance the coolant pumps"),
    (16, "CargoBay", "s", 3.0, "CleanO2Filter", "Flush the intake vent"),
    (17, "Clinic", "e", -2.0, "SimonSaysTask", "Calibrate the scanner"),
    (18, "Clinic", "s", -3.0, "ChartCourseTask", "Trace the patient monitor"),
]

# Follow-up stations: id, room, side, offset, minigame, name, and the id of the station they
# follow. A follow-up stays outside the deck and is to do once its station's own stage is done
# (the deck counted that stage already).
FOLLOW_UPS = [
    (19, "Foundry", "n", -4.0, "CalibrateDistributorTask", "Tune the furnace burners", 9),
]

# Challenge (sabotage) stations and their pairs: id, room, side, offset, minigame, name.
CHALLENGES = [
    ((101, "Foundry", "s", -3.5, "TimerTask", "Vent the reactor heat"),
     (102, "Galley", "e", -3.0, "TimerTask", "Vent the reactor heat")),
    ((103, "SignalDeck", "w", -2.0, "FixWiringTask", "Restore the relay link"),
     (104, "PumpRoom", "w", 4.0, "FixWiringTask", "Restore the relay link")),
]

# Hiding spots: name, room, kind ("Locker" against a wall, "Vent" in the floor), side or
# floor offset, offset along the wall (lockers) or (x, z) offset from the centre (vents). A spot
# in a corridor has no room and gives its place in the station: (x, z, yaw).
HIDING = [
    ("Locker01", "Dormitory", "Locker", "n", 1.5),
    ("Locker02", "Dormitory", "Locker", "n", 2.7),
    ("Locker03", "Foundry", "Locker", "w", -3.0),
    ("Locker04", "CargoBay", "Locker", "n", 4.0),
    ("Locker05", "Clinic", "Locker", "n", -2.5),
    ("Locker06", "Archive", "Locker", "s", -4.0),
    ("Locker07", None, "Locker", None, (0, 21 - 0.5, 180)),  # the north spur's dead end
    ("Vent01", "Atrium", "Vent", None, (7.5, -4.5)),
    ("Vent02", "Observatory", "Vent", None, (3.5, -2.5)),
    ("Vent03", "Hydroponics", "Vent", None, (-3.5, -2.5)),
    ("Vent04", "PumpRoom", "Vent", None, (3.5, 2.5)),
    ("Vent05", "Galley", "Vent", None, (-3.5, 2.5)),
    ("Vent06", None, "Vent", None, (14.5, -7.5, 0)),  # the east spur's dead end
]


def room(name):
    for n, rects, floor, accent in ROOMS:
        if n == name:
            x0, z0, x1, z1 = rects[0]
            return {"name": n, "cx": (x0 + x1) / 2, "cz": (z0 + z1) / 2, "w": x1 - x0, "d": z1 - z0,
                    "floor": floor, "accent": accent, "x0": x0, "x1": x1, "z0": z0, "z1": z1, "rects": rects}
    raise KeyError(name)


PLAN = station_plan.Plan([(r[0], r[1]) for r in ROOMS], CORRIDORS, JUNCTIONS, CORRIDOR_W)


# Scene objects are written by the one builder the minigame panels use, so both stay alike.
obj = station_minigames.node
r3 = station_minigames.r3
vec = station_minigames.vec


def renderer(mesh, *materials):
    return {"type": "MeshRenderer", "_mesh": mesh, "_materials": list(materials)}


def box_collider(trigger=False, size=(1, 1, 1), center=(0, 0, 0)):
    return {"type": "BoxCollider", "center": vec(*center), "size": vec(*size), "isTrigger": trigger}


def marker(kind, ident=0, variant="", label="", pair=None):
    m = {"type": "LevelMarker", "_kind": kind, "_id": ident}
    if variant:
        m["_variant"] = variant
    if label:
        m["_label"] = label
    if pair:
        m["_pair"] = pair
    return m


def solid(name, position, size, material, layer=DEFAULT, mesh="Box", rotation=None):
    """A static block that is both seen and collided with."""
    return obj(name, position, rotation, size, [box_collider(), renderer(mesh, material)], layer=layer)


def visual(name, position, size, material, mesh="Box", rotation=None):
    """Seen, not collided with (trims, lamps, signs)."""
    return obj(name, position, rotation, size, [renderer(mesh, material)])


def window(name, position, width, height, yaw=0):
    """A window on space: star glass in a dark frame, with a haze over it that is clear in the
    middle and gathers toward the frame (one see-through face, drawn at every setting). The
    window faces into the room along its own -z; `position` is the glass's middle."""
    w, h = width, height
    return obj(name, position, (0, yaw, 0), children=[
        visual("Glass", (0, 0, 0), (w, h, 0.02), "StarGlass"),
        visual("Haze", (0, 0, -0.03), (w, h, 0.005), "WindowHaze"),
        visual("FrameTop", (0, h / 2 + 0.05, -0.03), (w + 0.2, 0.1, 0.06), "DoorFrame"),
        visual("FrameBottom", (0, -h / 2 - 0.05, -0.03), (w + 0.2, 0.1, 0.06), "DoorFrame"),
        visual("FrameL", (-w / 2 - 0.05, 0, -0.03), (0.1, h, 0.06), "DoorFrame"),
        visual("FrameR", (w / 2 + 0.05, 0, -0.03), (0.1, h, 0.06), "DoorFrame"),
    ])


def wall_window(rm, side, offset, width, height=1.3, y=1.85):
    """A window on the main hall's `side`, which must be solid wall with space behind it."""
    place_on_wall(rm, side, offset, width / 2, f"a window of {rm['name']}")
    x, z, yaw = wall_point(rm, side, offset, 0.01)
    # wall_point's yaw faces into the room along +z; the window's face looks along -z.
    return window(f"Window{side.upper()}", (x - rm["cx"], y, z - rm["cz"]), width, height, yaw + 180)


# Windows on space: room, side of its main hall, offset along it, width.
WINDOWS = [
    ("SignalDeck", "n", 2.5, 3.0),
    ("Hydroponics", "e", 4.5, 2.4),
    ("CargoBay", "s", -1.0, 3.0),
    ("Dormitory", "w", -2.5, 2.0),
]


# ---------------------------------------------------------------------------------------------
# Walls and doorways, read off the plan's grid (station_plan.py)

def is_wall(x, z):
    """Whether the point is outside every floor (behind a wall or out in space)."""
    return PLAN.at(x, z) is None


def on_solid_wall(rm, side, offset, half):
    """Whether the main hall's `side` is solid wall from offset - half to offset + half."""
    steps = max(2, int(half * 8))
    for k in range(steps + 1):
        o = offset - half + 2 * half * k / steps
        x, z, _ = wall_point(rm, side, o, -0.25)
        if not is_wall(x, z):
            return False
    return True


def free_wall_offset(rm, side, want, half=0.5):
    """The offset nearest `want` along the main hall's `side` where something `half` wide each
    way hangs on solid wall, clear of doorways and bays by 0.5 m."""
    span = rm["w"] if side in ("n", "s") else rm["d"]
    for k in range(int(span * 4) + 1):
        for o in (want + k * 0.25, want - k * 0.25):
            if abs(o) + half <= span / 2 and on_solid_wall(rm, side, o, half + 0.5):
                return o
    raise ValueError(f"no free wall for {half * 2} m on the {side} side of {rm['name']}")


def place_on_wall(rm, side, offset, half, what):
    """`offset` if the wall there is solid; a plan that hangs a station in a doorway fails."""
    if not on_solid_wall(rm, side, offset, half):
        raise ValueError(f"{what} on the {side} side of {rm['name']} at {offset} is not on a solid wall")
    return offset


def wall_boxes(owner):
    """The walls and inner trims of one room or corridor, in its own frame at (ox, oz)."""
    kind, name = owner
    walls, trims = [], []
    for i, (own, side, x, z, sx, sz, lo, hi) in enumerate(w for w in PLAN.walls(WALL_T) if w[0] == owner):
        walls.append((f"Wall{side.upper()}{i}", x, z, sx, sz))
        # The trim runs along the floor edge the wall faces, just in front of it.
        inset = -0.02 if side in ("n", "e") else 0.02
        if side in ("n", "s"):
            line = z - (WALL_T / 2 if side == "n" else -WALL_T / 2)
            trims.append((f"Strip{side.upper()}{i}", (lo + hi) / 2, line + inset, hi - lo, 0.04))
        else:
            line = x - (WALL_T / 2 if side == "e" else -WALL_T / 2)
            trims.append((f"Strip{side.upper()}{i}", line + inset, (lo + hi) / 2, 0.04, hi - lo))
    return walls, trims


def wall_objects(owner, ox, oz, material, trim_material, trim_y, trim_h):
    walls, trims = wall_boxes(owner)
    out = [solid(n, (x - ox, WALL_H / 2, z - oz), (sx, WALL_H, sz), material, WALLS) for n, x, z, sx, sz in walls]
    out += [visual(n, (x - ox, trim_y, z - oz), (sx, trim_h, sz), trim_material) for n, x, z, sx, sz in trims]
    return out


def doorways():
    """Every doorway: (room, corridor, side, centre x, centre z, yaw, park). The door stands in
    the room's wall line (outside the floor by half a wall) and parks its panel open on the side
    with the longer wall."""
    out = []
    for room_name, corridor, side, line, lo, hi in PLAN.doors():
        before = PLAN.solid_beside(room_name, side, line, lo, -1)
        after = PLAN.solid_beside(room_name, side, line, hi, +1)
        if max(before, after) < CORRIDOR_W:
            raise ValueError(f"the door of {room_name} to {corridor} has no wall to slide into")
        toward = 1 if after >= before else -1
        at = (lo + hi) / 2
        out_line = line + (WALL_T / 2 if side in ("n", "e") else -WALL_T / 2)
        if side in ("n", "s"):
            out.append((room_name, corridor, side, at, out_line, 0, toward))
        else:
            # Yaw 90 turns the door's +x into world -z.
            out.append((room_name, corridor, side, out_line, at, 90, -toward))
    return out


def door_object(name, x, z, yaw, accent, park):
    """A door frame with its lintel and a sliding panel parked open inside the wall."""
    w = CORRIDOR_W
    lintel_h = WALL_H - DOOR_H
    return obj(name, (x, 0, z), (0, yaw, 0), children=[
        solid("Lintel", (0, DOOR_H + lintel_h / 2, 0), (w, lintel_h, WALL_T), "DoorFrame"),
        visual("PostL", (-w / 2 + 0.06, DOOR_H / 2, 0), (0.12, DOOR_H, WALL_T + 0.08), "DoorFrame"),
        visual("PostR", (w / 2 - 0.06, DOOR_H / 2, 0), (0.12, DOOR_H, WALL_T + 0.08), "DoorFrame"),
        visual("Light", (0, DOOR_H - 0.05, 0), (w - 0.3, 0.06, WALL_T + 0.1), accent),
        # Closed pose is local (0, 0, 0); it stands open, slid into the wall beside the gap.
        obj("Pivot", (park * w, 0, 0), children=[
            visual("Panel", (0, DOOR_H / 2, 0), (w, DOOR_H, WALL_T * 0.5), "DoorPanel")]),
    ])


def wall_point(rm, side, offset, inset):
    """A point `inset` inside the room from the middle of `side`, moved `offset` along it,
    and the yaw that faces into the room from that wall."""
    if side == "n":
        return rm["cx"] + offset, rm["z1"] - inset, 180
    if side == "s":
        return rm["cx"] + offset, rm["z0"] + inset, 0
    if side == "e":
        return rm["x1"] - inset, rm["cz"] + offset, 270
    return rm["x0"] + inset, rm["cz"] + offset, 90


# ---------------------------------------------------------------------------------------------
# Rooms, corridors and their furniture

def props(rm):
    """Each room's landmark, the thing a player names it by from its doorway, and the furniture
    that goes with it; kept off the doorways, the stations' fronts and the room's middle."""
    n = rm["name"]
    out = []
    if n == "Observatory":
        # The bridge's window on space: a bay of star glass to the north, a captain's rail and
        # the telescope on its mount.
        out += [solid("TelescopeBase", (-4.5, 0.6, -3.0), (1.6, 1.2, 1.6), "MetalDark", mesh="Cylinder"),
                visual("TelescopeTube", (-4.5, 1.9, -3.0), (0.5, 1.2, 0.5), "MetalLight", mesh="Cylinder",
                       rotation=(-35, 30, 0)),
                window("StarWindow", (0, 1.7, 8.98), 5.6, 2.0),
                window("StarWindowE", (2.98, 1.7, 7.5), 2.6, 2.0, 90),
                window("StarWindowW", (-2.98, 1.7, 7.5), 2.6, 2.0, 270),
                visual("WindowSill", (0, 0.45, 8.75), (5.6, 0.1, 0.4), "MetalLight"),
                visual("HelmLight", (0, 0.012, 6.9), (4.0, 0.02, 0.12), "AccentViolet")]
    elif n == "Archive":
        # The data-core tower: a tall column of glowing rings between the shelves.
        for i, x in enumerate((-3.0, 0.0)):
            out.append(solid(f"Shelf{i}", (x, 1.2, 3.5), (2.2, 2.4, 0.8), "ShelfWood"))
        out += [solid("CoreTower", (2.8, 1.4, -1.4), (1.2, 2.8, 1.2), "MetalDark", mesh="Cylinder")]
        out += [visual(f"CoreRing{i}", (2.8, 0.5 + 0.7 * i, -1.4), (1.35, 0.08, 1.35), "AccentAmber", mesh="Cylinder")
                for i in range(4)]
        out.append(solid("ReadingTable", (2.8, 0.4, 0.9), (2.4, 0.8, 1.2), "MetalLight"))
    elif n == "SignalDeck":
        # The dish on its mast, its beacon blinking.
        out += [solid("DishMount", (2.0, 0.5, 1.8), (1.4, 1.0, 1.4), "MetalDark", mesh="Cylinder"),
                visual("Mast", (2.0, 1.6, 1.8), (0.25, 1.4, 0.25), "MetalLight", mesh="Cylinder"),
                visual("Dish", (2.0, 2.3, 1.8), (2.6, 0.5, 2.6), "MetalLight", mesh="Sphere", rotation=(-20, 0, 0)),
                visual("Beacon", (2.0, 2.75, 1.8), (0.3, 0.3, 0.3), "AccentCyan", mesh="Sphere")]
    elif n == "Hydroponics":
        # The great tree in its round bed, and the planter rows behind the greenhouse glass.
        out += [solid("TreeBed", (2.5, 0.3, 2.2), (2.0, 0.6, 2.0), "Planter", mesh="Cylinder"),
                visual("Trunk", (2.5, 1.3, 2.2), (0.35, 1.5, 0.35), "ShelfWood", mesh="Cylinder"),
                visual("Canopy", (2.5, 2.3, 2.2), (2.6, 1.2, 2.6), "Leaves", mesh="Sphere")]
        for i, x in enumerate((-3.6, -1.2)):
            out.append(solid(f"Planter{i}", (x, 0.35, 4.6), (1.4, 0.7, 3.0), "Planter"))
            out.append(visual(f"Crop{i}", (x, 0.8, 4.6), (1.2, 0.3, 2.8), "Leaves"))
    elif n == "Foundry":
        # The reactor's core: a glowing column in its ring of shielding.
        out += [solid("ReactorBase", (-2.6, 0.3, -3.0), (2.2, 0.6, 2.2), "MetalDark", mesh="Cylinder"),
                solid("ReactorCore", (-2.6, 1.5, -3.0), (1.2, 3.0, 1.2), "AccentOrange", mesh="Cylinder"),
                visual("FurnaceGlow", (-2.6, 1.5, -3.0), (1.5, 0.4, 1.5), "AccentOrange", mesh="Cylinder"),
                visual("ShieldRing", (-2.6, 2.6, -3.0), (1.8, 0.15, 1.8), "MetalLight", mesh="Cylinder"),
                solid("Anvil", (3.5, 0.5, -4.2), (1.6, 1.0, 0.9), "MetalDark")]
    elif n == "Atrium":
        for i, (x, z) in enumerate(((-4.5, 3), (4.5, 3), (-4.5, -3), (4.5, -3))):
            out.append(solid(f"Bench{i}", (x, 0.25, z), (2.4, 0.5, 0.7), "Bench"))
        # The station's model on its plinth before the north bay.
        out += [solid("Plinth", (0, 0.5, 4.6), (1.6, 1.0, 1.6), "MetalLight", mesh="Cylinder"),
                visual("StationModel", (0, 1.5, 4.6), (1.0, 1.0, 1.0), "AccentWhite", mesh="Sphere"),
                visual("FloorRing", (0, 0.011, 0), (5, 0.02, 5), "FloorInlay", mesh="Cylinder")]
    elif n == "Galley":
        # The cafeteria's round tables with their stools, and the serving counter in the wing.
        for i, (x, z) in enumerate(((-3.5, -2.2), (3.0, 1.8), (-4.0, -7.8))):
            out.append(solid(f"Table{i}", (x, 0.4, z), (1.6, 0.8, 1.6), "Bench", mesh="Cylinder"))
            for k, (dx, dz) in enumerate(((1.2, 0), (-1.2, 0), (0, 1.2), (0, -1.2))):
                out.append(visual(f"Stool{i}{k}", (x + dx, 0.25, z + dz), (0.4, 0.5, 0.4), "MetalLight",
                                  mesh="Cylinder"))
        out.append(solid("Counter", (-1.6, 0.5, -7.8), (0.9, 1.0, 3.0), "MetalLight"))
    elif n == "Dormitory":
        # Two-high bunks along the south wall.
        for i, x in enumerate((-3.5, -0.5, 2.5)):
            out.append(solid(f"Bunk{i}", (x, 0.6, -4.0), (2.2, 1.2, 1.2), "BunkBlue"))
            out.append(visual(f"UpperBunk{i}", (x, 1.8, -4.0), (2.2, 0.3, 1.2), "BunkBlue"))
            out.append(visual(f"Ladder{i}", (x + 1.15, 1.2, -3.4), (0.06, 2.0, 0.3), "MetalLight"))
    elif n == "PumpRoom":
        # The engine room's turbines: two great drums along the south wall, their rotors turning.
        for i, x in enumerate((-4.6, -1.4)):
            out.append(solid(f"Turbine{i}", (x, 1.2, -4.0), (2.4, 2.4, 1.8), "MetalDark"))
            out.append(obj(f"TurbineRotor{i}", (x, 1.2, -3.05), components=[
                {"type": "Spinner", "_axis": [0, 0, 1], "_speed": 120.0 + 40 * i}],
                children=[visual(f"Blade{k}", (0, 0, 0), (1.9, 0.22, 0.06), "MetalLight", rotation=(0, 0, a))
                          for k, a in enumerate((0, 45, 90, 135))]
                + [visual("Hub", (0, 0, 0.02), (0.4, 0.4, 0.1), "AccentTeal", mesh="Sphere")]))
        out.append(visual("Pipe", (0, 2.5, 5.2), (12, 0.25, 0.25), "AccentTeal"))
    elif n == "CargoBay":
        # Crate stacks under the gantry crane, one crate hanging from its hook.
        for i, (x, z, s) in enumerate(((-4.6, -3.8, 1.2), (-3.2, -3.9, 1.0), (5.0, -2.6, 1.2), (-4.8, 3.8, 1.2))):
            out.append(solid(f"Crate{i}", (x, 0.6 * s, z), (s, 1.2 * s, s), "Crate"))
        out += [visual("GantryBeam", (0, 2.85, -1.0), (13.6, 0.25, 0.4), "AccentSand"),
                visual("Trolley", (-1.0, 2.65, -1.0), (0.8, 0.25, 0.6), "MetalDark"),
                visual("Cable", (-1.0, 2.3, -1.0), (0.04, 0.6, 0.04), "MetalDark"),
                visual("HangingCrate", (-1.0, 1.75, -1.0), (0.9, 0.6, 0.9), "Crate")]
    elif n == "Clinic":
        # The medbay's scanner: a lit pad under an arch, and the beds by the walls.
        out += [solid("Bed0", (-3.9, 0.4, 3.4), (1.1, 0.8, 2.0), "Sheet"),
                solid("Bed1", (-3.9, 0.4, -2.8), (1.1, 0.8, 2.0), "Sheet"),
                visual("ScannerPad", (1.0, 0.05, -3.0), (2.0, 0.1, 2.0), "AccentRed", mesh="Cylinder"),
                solid("ArchL", (-0.15, 1.2, -3.0), (0.2, 2.4, 0.3), "MetalLight"),
                solid("ArchR", (2.15, 1.2, -3.0), (0.2, 2.4, 0.3), "MetalLight"),
                visual("ArchTop", (1.0, 2.45, -3.0), (2.5, 0.2, 0.3), "MetalLight"),
                visual("ScanBeam", (1.0, 2.3, -3.0), (1.9, 0.04, 0.12), "AccentRed")]
    return out


def lamps(rm):
    """Wall lamps, two on the north and two on the south wall of the main hall, clear of doors."""
    out = []
    for i, (side, off) in enumerate((("n", -rm["w"] / 4), ("n", rm["w"] / 4), ("s", -rm["w"] / 4),
                                      ("s", rm["w"] / 4))):
        off = free_wall_offset(rm, side, off, 0.3)
        x, z, yaw = wall_point(rm, side, off, 0.05)
        out.append(visual(f"Lamp{i}", (x - rm["cx"], 2.2, z - rm["cz"]), (0.6, 0.2, 0.1), "LampWarm",
                          rotation=(0, yaw, 0)))
    return out


def build_room(rm):
    cx, cz = rm["cx"], rm["cz"]
    kids = []
    pool = "Pool" + rm["accent"][len("Accent"):]
    for i, (x0, z0, x1, z1) in enumerate(rm["rects"]):
        # The main hall's floor is "Floor"; its bays and wings are floors of their own.
        suffix = "" if i == 0 else f"Wing{i}"
        mx, mz, w, d = (x0 + x1) / 2 - cx, (z0 + z1) / 2 - cz, x1 - x0, z1 - z0
        kids.append(solid("Floor" + suffix, (mx, -0.1, mz), (w, 0.2, d), rm["floor"], GROUND))
        # The room's own light on its floor: a soft pool of its accent colour, brightest in the middle.
        kids.append(visual("LightPool" + suffix, (mx, 0.03, mz), (w * 0.85, 1, d * 0.85), pool, mesh="Disc"))
    kids.insert(1, visual("Sign", (0, 0.012, -rm["d"] / 2 + 1.0), (3.0, 0.02, 0.6), rm["accent"]))
    kids += wall_objects(("room", rm["name"]), cx, cz, "StationWall", rm["accent"], 2.6, 0.08)
    kids += lamps(rm) + props(rm)
    kids += [wall_window(rm, side, off, width) for n, side, off, width in WINDOWS if n == rm["name"]]
    return obj(rm["name"], (cx, 0, cz), children=kids)


def corridor_legs(points):
    return list(zip(points, points[1:]))


def build_corridor(name, points=None):
    """A corridor or junction: floors of its cells, walls where it meets space, a guide line
    down each leg and low strips along its walls."""
    rects = PLAN.floor_rects(name)
    x0, z0, x1, z1 = rects[0]
    ox, oz = ((points[0][0] + points[-1][0]) / 2, (points[0][1] + points[-1][1]) / 2) if points else \
        ((x0 + x1) / 2, (z0 + z1) / 2)
    kids = [solid("Floor" if i == 0 else f"Floor{i}", ((a + c) / 2 - ox, -0.1, (b + d) / 2 - oz),
                  (c - a, 0.2, d - b), "CorridorFloor", GROUND) for i, (a, b, c, d) in enumerate(rects)]
    for i, ((ax, az), (bx, bz)) in enumerate(corridor_legs(points or [])):
        length = abs(bx - ax) + abs(bz - az)
        size = (length + 0.15, 0.02, 0.15) if az == bz else (0.15, 0.02, length + 0.15)
        kids.append(visual(f"Guide{i}", ((ax + bx) / 2 - ox, 0.011, (az + bz) / 2 - oz), size, "AccentWhite"))
    kids += wall_objects(("corridor", name), ox, oz, "CorridorWall", "AccentWhite", 0.25, 0.06)
    return obj(name, (ox, 0, oz), children=kids)


def build_junction(name, centre):
    """A junction: a dark medallion with a lit hub on its floor under a pool of light, so a
    crossing is known by its look as well as by the corridors leaving it."""
    cx, cz, size = centre
    o = build_corridor(name)
    ox, oz = o["position"][0], o["position"][2]
    o["children"] += [visual("Inlay", (cx - ox, 0.012, cz - oz), (size * 0.7, 0.02, size * 0.7), "MetalDark",
                             mesh="Cylinder"),
                      visual("InlayHub", (cx - ox, 0.016, cz - oz), (0.8, 0.02, 0.8), "AccentWhite", mesh="Cylinder"),
                      visual("Pool", (cx - ox, 0.03, cz - oz), (size * 0.9, 1, size * 0.9), "PoolWhite",
                             mesh="Disc")]
    return o


def bulkhead():
    """The sealed hatch in the middle of a corridor: solid to the living, ghosts walk through."""
    points = dict(CORRIDORS)[SEALED_CORRIDOR]
    (ax, az), (bx, bz) = points[0], points[-1]
    return obj("SealedBulkhead", ((ax + bx) / 2, WALL_H / 2, (az + bz) / 2), scale=(0.4, WALL_H, CORRIDOR_W),
               components=[box_collider(), renderer("Box", "Bulkhead")], tag="Ghostly", layer=WALLS)



# ---------------------------------------------------------------------------------------------
# Places for the game's components

def task_station(name, plan, kind, pair_path=None, role=None, container="TaskStations"):
    """A console with its use zone, its minigame (the station component, the panel in front of the
    task camera's place and the station's buttons: station_minigames.py) and the station's place
    in the level's data.

    `role` tells a challenge station's main station ("Main") from its pair ("Pair"). The main
    station names its pair; a sabotage resets the main station, whose reset makes the pair need
    fixing too, and the completion of either asks the pair's repair to lift the lock once both
    are fixed (the level's unlock: without it a sabotage never ends)."""
    ident, room_name, side, offset, minigame, label = plan
    rm = room(room_name)
    place_on_wall(rm, side, offset, 0.55, name)
    x, z, yaw = wall_point(rm, side, offset, 0.45)
    path = f"Station/{container}/{name}"
    task = {"_name": label, "_id": ident, "_outlinableObjects": [f"{path}/Console"], "_outlineMaterialId": 0}
    components = [marker(kind, ident, minigame, label, pair_path)]
    if role is not None:
        repair = f"Station/{container}/{name if role == 'Main' else pair_path.rsplit('/', 1)[1]}"
        fixed = {"target": repair, "component": "ChallengeRepair", "method": "StationFixed"}
        task.update({"enabled": False, "_canBeLocked": False, "_onComplete": [fixed]})
        if role == "Main":
            task["_pairTask"] = pair_path
            task["_onReset"] = [{"target": pair_path, "component": "BaseTask", "method": "RequireFixing"}]
            components.append({"type": "ChallengeRepair", "_station": path, "_pair": pair_path})
    # Every machine that hears of the finish sees green sparks rise from the console's screen.
    task["_onComplete"] = task.get("_onComplete", []) + [{"target": path, "component": "Sparks", "method": "Play"}]
    components.append({"type": "Sparks", "_style": "TaskDone", "_offset": [0, 1.2, 0.35]})
    # A challenge is a short job done under pressure: its countdown is shorter.
    panel, extra = station_minigames.minigame(minigame, path, task, timer_seconds=3 if role else 5)
    components.append(task)
    components += extra
    o = obj(name, (x, 0, z), (0, yaw, 0), tag="TaskStation", components=components, children=[
        solid("Console", (0, 0.55, 0), (0.9, 1.1, 0.5), "Console"),
        visual("Screen", (0, 1.05, 0.26), (0.7, 0.35, 0.02), rotation=(-20, 0, 0), material="Screen"),
        obj("Interact", (0, 1.0, 0.8), scale=(1.6, 2.0, 1.2), components=[box_collider(True)], layer=TASK),
    ] + panel)
    return o


def add_follow_ups(tasks):
    """Follow-up stations beside the task stations, each named as its station's `_subTask`. The
    follow-up is a disabled component, so the deck (which deals enabled stations) leaves it out;
    it still opens and plays. Completing the first stage resets it (to do, highlighted) on the
    machine that played it, and it opens only while its station waits for it."""
    for plan in FOLLOW_UPS:
        ident, parent_id = plan[0], plan[6]
        name, path = f"Task{ident:02d}", f"Station/TaskStations/Task{ident:02d}"
        follow = task_station(name, plan[:6], "FollowUpTask")
        station_of(follow)["enabled"] = False
        parent = station_of(next(t for t in tasks if t["name"] == f"Task{parent_id:02d}"))
        parent["_subTask"] = path
        tasks.append(follow)


def station_of(o):
    """The station component of a task station's object (the one that carries its `_id`)."""
    return next(c for c in o["components"] if c["type"] != "LevelMarker" and "_id" in c)


def tasks_rig():
    """The deck and the tasks manager on one scene object with its own network view, and the task
    camera. The task HUD (panel, title, task-open bar, sabotage control, the task sounds' source)
    is built from its template on the first frame, since the UI kit may join the world after the
    first scene loads."""
    challenges = [f"Station/ChallengeStations/Challenge{i + 1:02d}" for i in range(len(CHALLENGES))]
    return [obj(TASKS_PATH, components=[
        {"type": "NetworkView", "_sceneViewId": TASKS_VIEW_ID},
        {"type": "TaskList", "TaskTextPrefab": "TaskLine", "MiniMapIconPrefab": "TaskMapIcon",
         "_minimapSabotageTaskItem": "SabotageMapIcon",
         "_challengeTasks": challenges, "TaskCount": 6, "_maxConcurrentTasks": 6},
        {"type": "TasksManager", "_hudTemplate": "TasksHud", "_taskCamera": f"{TASKS_PATH}/TaskCamera",
         "_cameraOpenDelay": station_minigames.OPEN_DELAY, "_taskControlsLayer": 1 << TASK_CONTROLS,
         # A sabotage sets the station's alarm lamps flashing until it is repaired.
         "_onTasksLocked": [{"target": ALARM_PATH, "component": "AlarmLights", "method": "Run"}],
         "_onTasksLockedSpecific": [{"target": ALARM_PATH, "component": "AlarmLights", "method": "RunFor"}],
         "_onTasksUnlocked": [{"target": ALARM_PATH, "component": "AlarmLights", "method": "Stop"}]},
    ], children=[
        # Inactive until a station opens, so no one takes it for the main camera.
        obj("TaskCamera", (0, -1000, 0), components=[{"type": "Camera", "_fieldOfView": 50, "_depth": 5}],
            active=False),
    ])]


LOCKER_W, LOCKER_D, LOCKER_H, LOCKER_T = 1.1, 0.9, 2.2, 0.05  # outside size, sheet thickness
SPOT_VIEW_ID = 41  # the scene view id of the hiding-spot coordinator


def locker_door():
    """The front door: panels below and above a band of slats at eye height, so a crewmate inside
    looks out between the slats. Its panels are triggers: the unseen sheet behind it keeps
    everybody out, and a door swinging through whoever waits in front would push them inside."""
    w, t, z = LOCKER_W, LOCKER_T, LOCKER_D / 2 - LOCKER_T / 2
    c = w / 2  # the door's object is its hinge, on the left edge
    kids = [obj("Lower", (c, 0.7, 0), scale=(w, 1.4, t), components=[box_collider(True), renderer("Box", "Locker")]),
            obj("Upper", (c, 2.05, 0), scale=(w, 0.3, t), components=[box_collider(True), renderer("Box", "Locker")]),
            visual("Handle", (c + 0.4, 1.1, t / 2 + 0.02), (0.05, 0.25, 0.04), "MetalDark")]
    # Slats from 1.4 m to 1.9 m: 0.05 m blades with 0.05 m gaps, tilted like louvres.
    for i in range(5):
        kids.append(visual(f"Slat{i}", (c, 1.425 + 0.1 * i, 0), (w - 0.1, 0.05, t), "Locker", rotation=(-25, 0, 0)))
    kids.append(visual("SlatFrameL", (0.025, 1.65, 0), (0.05, 0.5, t), "Locker"))
    kids.append(visual("SlatFrameR", (w - 0.025, 1.65, 0), (0.05, 0.5, t), "Locker"))
    # It swings open and shut when somebody gets in or out.
    return obj("Door", (-c, 0, z), components=[{"type": "HidingSpotDoor"}], children=kids)


def locker_body():
    """A hollow cabinet open only through its door, wide enough for a crewmate to stand in."""
    w, d, h, t = LOCKER_W, LOCKER_D, LOCKER_H, LOCKER_T
    return [solid("Back", (0, h / 2, -d / 2 + t / 2), (w, h, t), "Locker"),
            solid("SideL", (-w / 2 + t / 2, h / 2, 0), (t, h, d), "Locker"),
            solid("SideR", (w / 2 - t / 2, h / 2, 0), (t, h, d), "Locker"),
            solid("Top", (0, h - t / 2, 0), (w, t, d), "Locker"),
            visual("Inside", (0, h / 2, -d / 2 + t + 0.005), (w - 2 * t, h - t, 0.01), "LockerInside"),
            visual("Lamp", (0, h - t - 0.03, 0), (0.4, 0.03, 0.1), "LampWarm"),
            # An unseen sheet just behind the door: it, not the swinging door, keeps everybody
            # out, so nobody at the heels of a crewmate going in is pushed or walks in and is
            # shut inside. Hiding moves the crewmate past it; the navmesh sees a closed locker.
            obj("Front", (0, h / 2, d / 2 - t - 0.02), scale=(w - 2 * t, h - t, 0.02),
                components=[box_collider()], layer=DEFAULT),
            locker_door()]


def vent_body():
    """A slatted grate in the floor over a shaft that a crewmate drops into."""
    kids = [visual("Frame", (0, 0.015, 0), (1.2, 0.03, 1.2), "MetalDark")]
    for i in range(6):
        kids.append(visual(f"Slat{i}", (0, 0.035, -0.45 + 0.18 * i), (1.0, 0.02, 0.08), "VentGrate"))
    shaft = [visual("ShaftN", (0, -1.2, 0.56), (1.1, 2.0, 0.02), "LockerInside"),
             visual("ShaftS", (0, -1.2, -0.56), (1.1, 2.0, 0.02), "LockerInside"),
             visual("ShaftE", (0.56, -1.2, 0), (0.02, 2.0, 1.1), "LockerInside"),
             visual("ShaftW", (-0.56, -1.2, 0), (0.02, 2.0, 1.1), "LockerInside"),
             visual("ShaftFloor", (0, -2.2, 0), (1.1, 0.02, 1.1), "MetalDark")]
    return kids + shaft


def hiding_spot(name, room_name, kind, side, offset):
    """A locker against a wall or a vent in the floor. The spot itself (HidingPlace) sits on the
    Trigger zone in front of it; TeleportPoint is where a hidden crewmate stands, facing out;
    Occluder frames the view from inside (shown in the campaign). A spot without a room stands
    where `offset` (x, z, yaw) puts it."""
    rm = room(room_name) if room_name else None
    ident = int(name[-2:]) + (0 if kind == "Locker" else 50)
    if kind == "Locker":
        if rm:
            place_on_wall(rm, side, offset, LOCKER_W / 2 + 0.1, name)
            x, z, yaw = wall_point(rm, side, offset, LOCKER_D / 2 + 0.05)
        else:
            x, z, yaw = offset
        body = locker_body()
        trigger = obj("Trigger", (0, 1.0, LOCKER_D / 2 + 0.5), scale=(1.2, 2.0, 1.0), layer=HIDE,
                      components=[box_collider(True), {"type": "HidingPlace", "_id": ident}])
        teleport = obj("TeleportPoint", (0, 0.02, 0), (0, 0, 0))
        # Dark bands above and below the slats, just in front of the eyes.
        occluder = obj("Occluder", (0, 0, LOCKER_D / 2 - LOCKER_T - 0.04), children=[
            visual("Above", (0, 1.95, 0), (LOCKER_W - 0.12, 0.5, 0.01), "OccluderDark"),
            visual("Below", (0, 0.7, 0), (LOCKER_W - 0.12, 1.36, 0.01), "OccluderDark")])
    else:
        x, z, yaw = (rm["cx"] + offset[0], rm["cz"] + offset[1], 0) if rm else offset
        body = vent_body()
        trigger = obj("Trigger", (0, 0.6, 0), scale=(1.4, 1.2, 1.4), layer=HIDE,
                      components=[box_collider(True), {"type": "HidingPlace", "_id": ident}])
        # Deep enough that the standing crewmate is wholly under the floor.
        teleport = obj("TeleportPoint", (0, -2.05, 0), (0, 0, 0))
        occluder = obj("Occluder", (0, -0.23, 0), children=[
            visual(f"Bar{i}", (0, 0, -0.45 + 0.18 * i), (1.0, 0.02, 0.08), "OccluderDark") for i in range(6)])
    occluder["active"] = False
    return obj(name, (x, 0, z), (0, yaw, 0), tag="HidingSpot",
               components=[marker("HidingSpot", ident, kind)],
               children=body + [trigger, teleport, occluder])


def hiding_coordinator():
    """The scene's hiding-spot coordinator, with the network identity its remote calls use."""
    return obj("HidingSpotEvents", components=[{"type": "NetworkView", "_sceneViewId": SPOT_VIEW_ID},
                                               {"type": "DetectHidingSpotEvents"}])


def spawn_ring(prefix, kind, cx, cz, radius, count, start_id=1):
    import math
    out = []
    for i in range(count):
        a = 2 * math.pi * i / count
        x, z = cx + radius * math.cos(a), cz + radius * math.sin(a)
        yaw = math.degrees(math.atan2(-math.cos(a), -math.sin(a))) % 360  # face the middle
        out.append(obj(f"{prefix}{start_id + i:02d}", (x, 0, z), (0, yaw, 0), components=[marker(kind, start_id + i)]))
    return out


def patrol_points():
    """Two in every room's main hall, one in the middle of every corridor's longest leg, one on
    every junction."""
    pts = []
    for rm in map(room, [r[0] for r in ROOMS]):
        dx, dz = rm["w"] / 4, rm["d"] / 4
        pts.append((rm["name"] + "A", rm["cx"] - dx, rm["cz"] + dz * 0.2))
        pts.append((rm["name"] + "B", rm["cx"] + dx, rm["cz"] - dz * 0.2))
    for name, points in CORRIDORS:
        if name == SEALED_CORRIDOR:
            continue
        (ax, az), (bx, bz) = max(corridor_legs(points), key=lambda l: abs(l[1][0] - l[0][0]) + abs(l[1][1] - l[0][1]))
        pts.append((name, (ax + bx) / 2, (az + bz) / 2))
    for name, (cx, cz, _) in JUNCTIONS:
        pts.append((name, cx + 1.0, cz + 1.0))
    return [obj(f"Patrol{i + 1:02d}", (x, 0, z), components=[marker("PatrolPoint", i + 1, label=label)])
            for i, (label, x, z) in enumerate(pts)]


def build_station():
    rooms = [build_room(room(r[0])) for r in ROOMS]
    door_objects = [door_object(f"Door{i + 1:02d}_{rn}{side.upper()}", x, z, yaw, room(rn)["accent"], park)
                    for i, (rn, _, side, x, z, yaw, park) in enumerate(doorways())]
    corridors = [build_corridor(name, points) for name, points in CORRIDORS]
    corridors += [build_junction(name, centre) for name, centre in JUNCTIONS]

    atrium = room("Atrium")
    crew = spawn_ring("Crew", "CrewmateSpawn", atrium["cx"], atrium["cz"], 2.2, 14)
    imps = [obj(f"Imp{i + 1:02d}", (room(n)["cx"], 0, room(n)["cz"] + 1.5), (0, 180, 0),
                components=[marker("ImpostorSpawn", i + 1)])
            for i, n in enumerate(("Observatory", "Hydroponics", "Dormitory", "Clinic"))]
    monsters = [obj(f"Monster{i + 1:02d}", (room(n)["cx"] + 1.5, 0, room(n)["cz"]), (0, 270, 0),
                    components=[marker("MonsterSpawn", i + 1)])
                for i, n in enumerate(("Foundry", "Galley", "PumpRoom", "CargoBay"))]

    tasks = [task_station(f"Task{t[0]:02d}", t, "Task") for t in TASKS]
    add_follow_ups(tasks)
    challenges = []
    for i, (main, pair) in enumerate(CHALLENGES):
        main_name, pair_name = f"Challenge{i + 1:02d}", f"Challenge{i + 1:02d}Pair"
        challenges.append(task_station(main_name, main, "ChallengeTask", f"Station/ChallengeStations/{pair_name}",
                                       "Main", "ChallengeStations"))
        challenges.append(task_station(pair_name, pair, "ChallengeTask", f"Station/ChallengeStations/{main_name}",
                                       "Pair", "ChallengeStations"))
    hiding = [hiding_spot(*h) for h in HIDING]

    obs = room("Observatory")
    hyd = room("Hydroponics")
    ghostly = [
        bulkhead(),
        # A glass rail round the telescope and the greenhouse's glass wall: ghosts pass them.
        obj("ObservatoryRail", (obs["cx"] - 4.5, 0.5, obs["cz"] - 1.6), scale=(3.0, 1.0, 0.1),
            components=[box_collider(), renderer("Box", "Glass")], tag="Ghostly"),
        obj("GreenhouseGlass", (hyd["cx"] - 4.6, 1.2, hyd["cz"] + 4.4), scale=(0.1, 2.4, 3.0),
            components=[box_collider(), renderer("Box", "Glass")], tag="Ghostly"),
    ]

    station = obj("Station", children=[
        obj("Rooms", children=rooms),
        obj("Corridors", children=corridors),
        obj("Doors", children=door_objects),
        obj("Ghostly", children=ghostly),
        obj("SpawnPoints", children=[obj("Crewmate", children=crew), obj("Impostor", children=imps),
                                     obj("Monster", children=monsters)]),
        obj("PatrolPoints", children=patrol_points()),
        obj("HidingSpots", children=hiding),
        obj("TaskStations", children=tasks),
        obj("ChallengeStations", children=challenges),
    ])
    check_ways_clear(station)
    # A void under the station: a far backdrop on the background layer the monster camera keeps.
    backdrop = obj("Backdrop", (0, -30, 0), scale=(400, 1, 400), components=[renderer("Plane", "SpaceBackdrop")],
                   layer=28)
    scene = {"name": "Station", "objects": [station, backdrop, lighting(), hiding_coordinator()] + tasks_rig()}
    add_runtime_scripting(scene)
    mark_details(station)
    return scene


# Decorative touches of the rooms, corridors and junctions that the low setting leaves out
# (Renderer._detail), where a software renderer pays for every draw: wall trims, guide lines,
# lamps, light pools, junction inlays, window frames and sills, and the small parts of the
# landmarks and furniture. The landmark itself, floors, walls, doors, signs, turning fans and
# everything of a task station or a hiding spot stay at every setting.
DETAIL = re.compile(r"^(Strip|Guide|Lamp|LightPool|Pool$|Inlay|Frame(Top|Bottom|L|R)$|WindowSill|Stool|Ladder|"
                    r"Crop|CoreRing|Cable|Trolley|ScanBeam|HelmLight|FloorRing|UpperBunk)")
DETAIL_PLACES = ("Rooms", "Corridors")


def mark_details(station):
    for place in DETAIL_PLACES:
        for node, _ in walk_objects([find_child(station, place)]):
            if DETAIL.match(node["name"]):
                for c in node.get("components", []):
                    if c["type"] == "MeshRenderer":
                        c["_detail"] = True


# ---------------------------------------------------------------------------------------------
# Scene scripting: doors that slide shut and open for whoever walks up to them

def add_runtime_scripting(scene):
    """The one place the scene components are wired into the generated station."""
    add_doors(scene)
    add_lights(scene)
    add_blinking_panels(scene)
    add_creature_route(scene)
    add_fans(scene)
    add_alarm(scene)


def walk_objects(nodes, prefix=""):
    """Every object of a tree with its path from the scene root."""
    for n in nodes:
        path = f"{prefix}/{n['name']}" if prefix else n["name"]
        yield n, path
        yield from walk_objects(n.get("children", []), path)


def find_child(node, name):
    return next((c for c in node.get("children", []) if c["name"] == name), None)


def add_doors(scene):
    """Every door gets a SlidingDoor on its frame (closed pose at local 0, open where the panel
    used to stand parked) and a sensor: a trigger box across the doorway whose first entry opens
    the door and whose last exit closes it. The door adds the panel's collider itself, on its
    first frame, after the navmesh was built through the open doorways."""
    station = scene["objects"][0]
    doors = find_child(station, "Doors")
    for door in doors.get("children", []):
        pivot = find_child(door, "Pivot")
        if pivot is None:
            continue
        open_x = pivot["position"][0]
        pivot["position"] = [0.0, 0.0, 0.0]
        path = f"Station/Doors/{door['name']}"
        door.setdefault("components", []).extend([
            {"type": "AudioSource", "_outputGroup": "SFX", "_spatialBlend": 1.0},
            {"type": "SlidingDoor", "_pivot": f"{path}/Pivot", "_openSpeed": 6.0,
             "_closedPosition": [0.0, 0.0, 0.0], "_openPosition": [open_x, 0.0, 0.0],
             "_openAudio": "DoorOpen", "_closeAudio": "DoorClose", "_playCloseAudioLast": True},
        ])
        listener = {"target": path, "component": "SlidingDoor", "method": "Open"}
        door.setdefault("children", []).append(
            obj("Sensor", (0, DOOR_H / 2, 0), components=[
                box_collider(trigger=True, size=(CORRIDOR_W, DOOR_H, 5.0)),
                {"type": "ContactEvent", "_autoSnap": False, "_accumulative": True,
                 "_onContact": [dict(listener, argument=True)],
                 "_onExitContact": [dict(listener, argument=False)]},
            ]))


def big_creature():
    """The campaign's big creature (content/templates/BigCreature.json): it swims a slow loop through the void under the station, seen through
    the windows and floor gaps and heard honking now and then: scenery only, no colliders, on the
    background layer so the far cull keeps it."""
    bg = 28
    loop = [(-70, -22, -60), (70, -26, -55), (80, -20, 60), (-75, -24, 65)]
    points = [obj(f"Waypoint{i + 1}", p) for i, p in enumerate(loop)]
    body = [
        obj("Hide", (0, 0, 0), scale=(9, 6, 22), components=[renderer("Sphere", "BigCreatureSkin")], layer=bg),
        obj("Head", (0, 1, 12), scale=(7, 5, 8), components=[renderer("Sphere", "BigCreatureSkin")], layer=bg),
        obj("EyeL", (-2.4, 2.2, 15.2), scale=(1.2, 1.2, 1.2), components=[renderer("Sphere", "MonsterEye")], layer=bg),
        obj("EyeR", (2.4, 2.2, 15.2), scale=(1.2, 1.2, 1.2), components=[renderer("Sphere", "MonsterEye")], layer=bg),
        obj("FinL", (-7, 0, -2), (0, 0, 25), (10, 0.6, 6), components=[renderer("Box", "BigCreatureSkin")], layer=bg),
        obj("FinR", (7, 0, -2), (0, 0, -25), (10, 0.6, 6), components=[renderer("Box", "BigCreatureSkin")], layer=bg),
        obj("Tail", (0, 0, -14), (90, 0, 0), (4, 8, 4), components=[renderer("Cone", "BigCreatureSkin")], layer=bg),
    ]
    creature = obj("BigCreature", loop[0], components=[
        {"type": "AudioSource", "_clip": "MonsterNoise", "_pitch": 0.5, "_volume": 0.8, "_spatialBlend": 1.0,
         "_minDistance": 20, "_maxDistance": 160},
        {"type": "BigAlienMove", "Speed": 6, "rotationSpeed": 8, "honk": "BigCreature",
         "honkdelay": 10, "TargetPoint": [f"Waypoint{i + 1}" for i in range(len(loop))]},
    ], children=body, layer=bg)
    return obj("BigCreatureLoop", children=[creature] + points)


def lighting():
    """A cool key light from high above and a dim blue ambient: the rooms' own colours and
    emissive strips do the rest."""
    return obj("Lighting", children=[
        obj("KeyLight", (0, 20, 0), (60, -30, 0), components=[
            {"type": "Light", "_color": "#e6eeff", "_intensity": 0.85}]),
        obj("Ambient", components=[
            {"type": "RenderSettings", "_ambientSkyColor": "#626c86", "_ambientGroundColor": "#2a2630"}]),
    ])


# ---------------------------------------------------------------------------------------------
# The lobby: one departure lounge where the room waits for its host

def build_lobby():
    rm = {"name": "Lounge", "cx": 0, "cz": 0, "w": 18, "d": 12, "floor": "FloorSteel", "accent": "AccentCyan",
          "x0": -9, "x1": 9, "z0": -6, "z1": 6}
    t = WALL_T
    kids = [solid("Floor", (0, -0.1, 0), (rm["w"], 0.2, rm["d"]), "FloorSteel", GROUND)]
    kids += [solid("WallN", (0, WALL_H / 2, 6 + t / 2), (18 + 2 * t, WALL_H, t), "StationWall", WALLS),
             solid("WallS", (0, WALL_H / 2, -6 - t / 2), (18 + 2 * t, WALL_H, t), "StationWall", WALLS),
             solid("WallE", (9 + t / 2, WALL_H / 2, 0), (t, WALL_H, 12), "StationWall", WALLS),
             solid("WallW", (-9 - t / 2, WALL_H / 2, 0), (t, WALL_H, 12), "StationWall", WALLS),
             window("Window", (0, 1.7, 5.98), 12, 1.6),
             visual("StripS", (0, 2.6, -5.98), (18, 0.08, 0.04), "AccentCyan"),
             visual("StripE", (8.98, 2.6, 0), (0.04, 0.08, 12), "AccentCyan"),
             visual("StripW", (-8.98, 2.6, 0), (0.04, 0.08, 12), "AccentCyan"),
             visual("FloorRing", (0, 0.011, 0), (4, 0.02, 4), "FloorInlay", mesh="Cylinder")]
    for i, (x, z) in enumerate(((-5, 3.5), (5, 3.5), (-5, -3.5), (5, -3.5))):
        kids.append(solid(f"Bench{i}", (x, 0.25, z), (3.0, 0.5, 0.8), "Bench"))
    for i, (x, z) in enumerate(((-8.2, 5.2), (8.2, 5.2), (-8.2, -5.2), (8.2, -5.2))):
        kids.append(solid(f"Planter{i}", (x, 0.35, z), (0.9, 0.7, 0.9), "Planter"))
        kids.append(visual(f"Shrub{i}", (x, 0.95, z), (0.8, 0.6, 0.8), "Leaves", mesh="Sphere"))
    for i, (x, z, yaw) in enumerate(((-8.95, -2.5, 90), (-8.95, 2.5, 90), (8.95, -2.5, 270), (8.95, 2.5, 270),
                                      (-5.0, -5.95, 0), (5.0, -5.95, 0))):
        kids.append(visual(f"Lamp{i}", (x, 2.2, z), (0.6, 0.2, 0.1), "LampWarm", rotation=(0, yaw, 0)))
    kids.append(visual("WelcomeStrip", (0, 0.012, -4.8), (6.0, 0.02, 0.3), "AccentCyan"))
    kids.append(solid("DepartureBoard", (0, 1.5, -5.7), (4.0, 1.2, 0.3), "Console"))
    kids.append(visual("BoardScreen", (0, 1.5, -5.54), (3.6, 0.9, 0.02), "Screen"))
    crew = spawn_ring("Crew", "CrewmateSpawn", 0, 0, 3.0, 12)
    patrol = [obj(f"Patrol{i + 1:02d}", (x, 0, z), components=[marker("PatrolPoint", i + 1)])
              for i, (x, z) in enumerate(((-7, 0), (7, 0), (0, 4.5), (0, -4.0), (-7, -4.5), (7, 4.5)))]
    lobby = obj("Lobby", children=[
        obj("Rooms", children=[obj("Lounge", children=kids)]),
        obj("SpawnPoints", children=[obj("Crewmate", children=crew)]),
        obj("PatrolPoints", children=patrol),
    ])
    backdrop = obj("Backdrop", (0, -30, 0), scale=(400, 1, 400), components=[renderer("Plane", "SpaceBackdrop")],
                   layer=28)
    return {"name": "Lobby", "objects": [lobby, backdrop, lighting()]}


def write(name, scene):
    path = os.path.join(SCENES, name + ".json")
    with open(path, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path))




def add_lights(scene):
    """Wall lamps breathe slowly, each a little out of step with the next: a LoopEvent's value runs
    through a GradientEvent (warm to a dimmer warm and back) into the lamp's own MaterialTweaker."""
    station = scene["objects"][0]
    lamps = [(n, p) for n, p in walk_objects([station]) if n["name"].startswith("Lamp")]
    for i, (lamp, path) in enumerate(lamps):
        lamp.setdefault("components", []).extend([
            {"type": "MaterialTweaker"},
            {"type": "GradientEvent",
             "_gradient": [[0.0, 1.0, 0.945, 0.79], [0.5, 0.78, 0.7, 0.55], [1.0, 1.0, 0.945, 0.79]],
             "_event": [{"target": path, "component": "MaterialTweaker", "method": "SetColor"}]},
            {"type": "LoopEvent", "_speed": 0.2, "_time": round((i * 0.37) % 1.0, 3),
             "_event": [{"target": path, "component": "GradientEvent", "method": "Trigger"}]},
            {"type": "EnableEvent", "_onEnable": [{"target": path, "component": "LoopEvent", "method": "Run"}]},
        ])


def add_blinking_panels(scene):
    """The signal deck's beacon and the foundry's furnace glow blink: a ConstantEvent beat flips a
    BooleanEvent, whose state switches the light on and off."""
    station = scene["objects"][0]
    rooms = find_child(station, "Rooms")
    for room_name, light, rate in (("SignalDeck", "Beacon", 0.6), ("Foundry", "FurnaceGlow", 1.3)):
        rm = find_child(rooms, room_name)
        blinker = f"Station/Rooms/{room_name}/{light}Blinker"
        rm.setdefault("children", []).append(obj(f"{light}Blinker", components=[
            {"type": "ConstantEvent", "_eventRate": rate,
             "_event": [{"target": blinker, "component": "BooleanEvent", "method": "Switch"}]},
            {"type": "BooleanEvent", "_defaultValue": True,
             "_switchEvent": [{"target": f"Station/Rooms/{room_name}/{light}", "component": "GameObject",
                               "method": "SetActive"}]},
        ]))


def add_fans(scene):
    """A wall fan in each fan room: a dark housing and three blades that a Spinner turns about
    the wall's normal, high on a side wall clear of the doors."""
    rooms = find_child(scene["objects"][0], "Rooms")
    for name in FAN_ROOMS:
        rm, node = room(name), find_child(rooms, name)
        side = "w" if on_solid_wall(rm, "w", 0, rm["d"] / 2 - 0.5) else "e"
        x, z, yaw = wall_point(rm, side, free_wall_offset(rm, side, 2.0, 0.6), 0.08)
        blades = [visual(f"Blade{i}", (0, 0, 0), (1.0, 0.16, 0.03), "MetalLight", rotation=(0, 0, a))
                  for i, a in enumerate((0, 60, 120))]
        node["children"].append(obj("WallFan", (x - rm["cx"], 2.0, z - rm["cz"]), (0, yaw, 0), children=[
            visual("Housing", (0, 0, -0.03), (1.2, 0.06, 1.2), "VentGrate", rotation=(90, 0, 0), mesh="Cylinder"),
            obj("Rotor", (0, 0, 0.03), components=[{"type": "Spinner", "_axis": [0, 0, 1], "_speed": 240.0}],
                children=blades + [visual("Hub", (0, 0, 0.02), (0.22, 0.22, 0.06), "MetalDark", mesh="Sphere")]),
        ]))


def add_alarm(scene):
    """The sabotage alarm: a red lamp high on every room's north wall and a red wash on its
    floor, hidden until the tasks manager reports the tasks locked (AlarmLights pulses them)."""
    station = scene["objects"][0]
    kids = []
    for rm in (room(r[0]) for r in ROOMS):
        x, z, yaw = wall_point(rm, "n", free_wall_offset(rm, "n", 0, 1.3), 0.15)
        kids.append(visual(f"Lamp{rm['name']}", (x, 2.65, z), (2.6, 0.3, 0.2), "AlarmLamp", rotation=(0, yaw, 0)))
        kids.append(visual(f"Wash{rm['name']}", (rm["cx"], 0.035, rm["cz"]), (rm["w"] * 0.9, 1, rm["d"] * 0.9),
                           "AlarmWash", mesh="Disc"))
    station["children"].append(obj("Alarm", components=[
        {"type": "AudioSource", "_clip": "SabotageAlarm", "_loop": True, "_playOnAwake": False, "_volume": 0.35, "_outputGroup": "SFX",
         "_spatialBlend": 0.0},
        {"type": "AlarmLights", "_rate": 1.4}], children=kids))


def add_creature_route(scene):
    """A big creature drifts past the observatory's star window, outside the station: an
    ObjectMover between two markers turns back at each end, and it faces the way it swims."""
    obs = room("Observatory")
    z = obs["z1"] + 14.0
    x0, x1 = obs["cx"] - 18.0, obs["cx"] + 18.0
    route = "Creature"
    scene["objects"].append(obj(route, children=[
        obj("RouteStart", (x0, 3.0, z)),
        obj("RouteEnd", (x1, 3.0, z)),
        obj("BigCreature", (x0, 3.0, z), components=[
            {"type": "ObjectMover", "_movable": f"{route}/BigCreature", "_start": f"{route}/RouteStart",
             "_end": f"{route}/RouteEnd", "_speed": 1.6,
             "_onReachEnd": [{"target": f"{route}/BigCreature", "component": "ObjectMover", "method": "MoveToStart",
                              "argument": True}],
             "_onReachStart": [{"target": f"{route}/BigCreature", "component": "ObjectMover",
                                "method": "MoveToEnd", "argument": True}]},
            {"type": "LookDirection"},
            {"type": "DelayEvent", "_autoStart": 1.0,
             "_trigger": [{"target": f"{route}/BigCreature", "component": "ObjectMover", "method": "MoveToEnd",
                           "argument": True}]},
        ], children=[
            visual("Body", (0, 0, 0), (3.0, 2.2, 7.0), "MetalDark", mesh="Sphere"),
            visual("Fin", (0, 1.4, -1.0), (0.3, 1.6, 2.4), "AccentViolet"),
            visual("EyeL", (-1.0, 0.4, 3.2), (0.4, 0.4, 0.4), "AccentCyan", mesh="Sphere"),
            visual("EyeR", (1.0, 0.4, 3.2), (0.4, 0.4, 0.4), "AccentCyan", mesh="Sphere"),
        ]),
    ]))



# ---------------------------------------------------------------------------------------------
# Checking the plan: nothing solid where people must walk

def footprints(node, path="", origin=(0.0, 0.0, 0.0), yaw=0.0):
    """Every object of a tree with its world footprint (x0, z0, x1, z1), its height range and
    whether it is solid: (path, node, rect, y0, y1, solid). Only turns about the vertical are
    followed; nothing turned otherwise collides."""
    import math
    px, py, pz = node.get("position", [0, 0, 0])
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    wx, wz = origin[0] + px * c + pz * s, origin[2] - px * s + pz * c
    wy = origin[1] + py
    here_yaw = yaw + node.get("rotation", [0, 0, 0])[1]
    me = f"{path}/{node['name']}" if path else node["name"]
    for comp in node.get("components", []):
        if comp["type"] != "BoxCollider":
            continue
        sx, sy, sz = node.get("scale", [1, 1, 1])
        size = comp.get("size", [1, 1, 1])
        hx, hy, hz = sx * size[0] / 2, sy * size[1] / 2, sz * size[2] / 2
        hc, hs = abs(math.cos(math.radians(here_yaw))), abs(math.sin(math.radians(here_yaw)))
        ex, ez = hx * hc + hz * hs, hx * hs + hz * hc
        yield (me, node, (wx - ex, wz - ez, wx + ex, wz + ez), wy - hy, wy + hy, not comp.get("isTrigger"))
    for kid in node.get("children", []):
        yield from footprints(kid, me, (wx, wy, wz), here_yaw)


def check_ways_clear(station):
    """Refuses a plan whose furniture blocks a doorway, a station's or a hiding spot's front, a
    room's middle, a spawn or a patrol point, or stands inside other furniture, and one where two
    fronts meet."""
    solids, keep = [], []
    for path, node, rect, y0, y1, is_solid in footprints(station):
        parts = path.split("/")
        group = "/".join(parts[:3])
        if is_solid and node.get("layer", DEFAULT) == DEFAULT and y0 < 1.8 and y1 > 0.1:
            solids.append((f"{group}:{parts[-1]}", rect))
        elif not is_solid and parts[-1] in ("Interact", "Trigger"):
            keep.append((f"the front of {group}", rect, group))
    for rn, corridor, side, x, z, yaw, park in doorways():
        h = CORRIDOR_W / 2
        rect = (x - h, z - 1.5, x + h, z + 1.5) if yaw == 0 else (x - 1.5, z - h, x + 1.5, z + h)
        keep.append((f"the doorway of {rn} to {corridor}", rect, None))
    for rm in (room(r[0]) for r in ROOMS):
        keep.append((f"the middle of {rm['name']}", (rm["cx"] - 1, rm["cz"] - 1, rm["cx"] + 1, rm["cz"] + 1), None))
    for container in ("SpawnPoints", "PatrolPoints"):
        for node, path in walk_objects([station]):
            if path.startswith(f"Station/{container}/") and any(c["type"] == "LevelMarker"
                                                                 for c in node.get("components", [])):
                x, z = node["position"][0], node["position"][2]
                keep.append((path, (x - 0.4, z - 0.4, x + 0.4, z + 0.4), None))
    problems = []
    for what, rect in solids:
        for why, zone, group in keep:
            if group != what.split(":")[0] and station_plan.overlap(rect, zone, 0.02):
                problems.append(f"{what} stands in {why}")
    for n, (what, rect) in enumerate(solids):
        for other, orect in solids[n + 1:]:
            if what.split(":")[0] != other.split(":")[0] and station_plan.overlap(rect, orect, 0.02):
                problems.append(f"{what} is inside {other}")
    # Where a station's front meets another's or a hiding spot's, one key would both use and hide.
    fronts = [(why, zone) for why, zone, group in keep if group]
    for n, (what, rect) in enumerate(fronts):
        for other, orect in fronts[n + 1:]:
            stations = [w for w in (what, other) if "Stations/" in w]
            if stations and station_plan.overlap(rect, orect, 0.0):
                problems.append(f"{what} meets {other}")
    for node, path in walk_objects([station]):
        if path.startswith(("Station/SpawnPoints/", "Station/PatrolPoints/")) and "components" in node:
            if PLAN.at(node["position"][0], node["position"][2]) is None:
                problems.append(f"{path} is outside the station's floor")
    if problems:
        raise ValueError("the station plan is blocked:\n  " + "\n  ".join(problems))



# ---------------------------------------------------------------------------------------------
# The main menu's backdrop: the station as it ships, seen from a camera circling slowly above it

BACKDROP_KEEP = ("Rooms", "Corridors", "Doors", "Ghostly", "HidingSpots", "TaskStations", "ChallengeStations")
BACKDROP_COMPONENTS = ("MeshRenderer", "Spinner")
# What a look from above never sees, or only a match shows: a station's panel and camera place,
# a hiding spot's shaft and the view from inside.
BACKDROP_SKIP = ("Interact", "CameraPoint", "Panel", "Controls", "Trigger", "TeleportPoint", "Occluder",
                 "Sensor", "ShaftN", "ShaftS", "ShaftE", "ShaftW", "ShaftFloor", "Inside")
# Small things a far look from above cannot tell apart, left out so the picture is quick to draw:
# trims, guide lines, lamps, door posts and lights, slats and frames, blades, stools and pools.
BACKDROP_SMALL = re.compile(r"^(Strip|Guide|Lamp|Post|Light|Slat|Frame|Blade|Hub|Stool|Sign|LightPool|Haze|Handle|"
                            r"Lower|Upper|SideL|SideR|Back|Ladder|Crop|Inlay|Pool|Cable|Trolley)")
# The backdrop camera draws only the station's own layers: the store's turntable and the
# characters stay out of it.
BACKDROP_LAYERS = (DEFAULT, GROUND, WALLS, 28)


def seen_only(node):
    """A copy of a station object with only what is seen (its renderers, and the spinners that
    turn the fans), without colliders, game parts, sounds or objects a match switches on."""
    if node.get("active") is False or node["name"] in BACKDROP_SKIP or BACKDROP_SMALL.match(node["name"]):
        return None
    out = {k: v for k, v in node.items() if k in ("name", "position", "rotation", "scale", "layer")}
    comps = [c for c in node.get("components", []) if c["type"] in BACKDROP_COMPONENTS]
    if comps:
        out["components"] = comps
    kids = [k for k in (seen_only(c) for c in node.get("children", [])) if k]
    if kids:
        out["children"] = kids
    return out if comps or kids else None


def menu_backdrop(station_scene):
    """A template for the main menu: the station's look (no colliders, so no navmesh is built in
    the menu), its lights and the void under it, and a camera on a rig that turns once in five
    minutes, looking down across the station from above its southern edge. It draws a small
    picture a few times a second, shown behind the menu's translucent title: soft, and cheap."""
    station = station_scene["objects"][0]
    kept = [seen_only(c) for c in station["children"] if c["name"] in BACKDROP_KEEP]
    backdrop = obj("Backdrop", (0, -30, 0), scale=(400, 1, 400), components=[renderer("Plane", "SpaceBackdrop")],
                   layer=28)
    mask = sum(1 << layer for layer in BACKDROP_LAYERS)
    # A half-size picture redrawn five times a second, shown on the screen every frame.
    camera = obj("Backdrop Camera", (0, 24, -30), (38, 0, 0), components=[
        {"type": "Camera", "_fieldOfView": 55, "_depth": -20, "_cullingMask": mask, "_farClipPlane": 220,
         "_backgroundColor": "#05060f", "_targetWidth": 640, "_targetHeight": 360, "_showTargetOnScreen": True,
         "_redrawInterval": 0.2}])
    rig = obj("Camera Rig", (0, 0, 2), components=[{"type": "Spinner", "_axis": [0, 1, 0], "_speed": 1.2,
                                                    "_spinUp": 0.0}], children=[camera])
    return obj("Menu Backdrop", children=[obj("Station Look", children=[k for k in kept if k]), backdrop,
                                          lighting(), rig])


if __name__ == "__main__":
    os.makedirs(SCENES, exist_ok=True)
    station_scene = build_station()
    write("Station", station_scene)
    write("Lobby", build_lobby())
    # The campaign puts the big creature into its level (a template: its sound and movement are
    # components the game registers after the first scene opens).
    templates = os.path.join(os.path.dirname(SCENES), "templates")
    for name, definition in (("BigCreature", big_creature()), ("MenuBackdrop", menu_backdrop(station_scene)),
                             ("FilterLitter", station_minigames.litter_template())):
        path = os.path.join(templates, name + ".json")
        with open(path, "w") as f:
            json.dump(definition, f, indent=1)
            f.write("\n")
        print("wrote", os.path.relpath(path))
