"""The minigame of each task station: its component's fields, the panel of primitives in front of
the task camera and the station's own buttons. make_station.py calls `minigame(...)` for every
station; docs/content.md describes what a player does at each one.

The panel hangs under the station, well below the floor, shown only while the station is open,
and the station's camera point sits one metre in front of it. Panel-local x runs to the camera's
right, y up, and the camera looks along +z, so widgets sit at small negative z in front of the
board. At one metre with the task camera's 50 degree view, one metre of panel is 772 pixels of
the 1280x720 screen, which is how the buttons of the station's canvas line up with the panel.
Widgets the pointer drags are on the TaskControls layer with trigger boxes; the buttons are UI
buttons on a canvas the station shows while it is open.
"""
import math

TASK_CONTROLS = 15
PANEL_DROP = -8.0    # the panel's height under the station
PANEL_Z = 0.2        # the panel's distance from the console, towards the room
CAMERA_BACK = 1.0    # the camera point's distance in front of the panel
PIXELS_PER_METRE = 772.0
OPEN_DELAY = 0.5     # the tasks manager's _cameraOpenDelay (make_station.tasks_rig)
# The minigame is laid out in a box of about 1.2 x 0.6 m, drawn at this scale and offset so it
# stays clear of the HUD around the view (task list on the left, minimap top right, the touch
# stick and buttons in the bottom corners).
LAYOUT_SCALE = 0.6
LAYOUT_CENTRE = (0.08, 0.02)


def r3(v):
    return round(float(v), 3)


def vec(*v):
    return [r3(x) for x in v]


def node(name, position=(0, 0, 0), rotation=None, scale=None, components=None, children=None, layer=None,
         active=None, tag=None):
    o = {"name": name, "position": vec(*position)}
    if rotation is not None:
        o["rotation"] = vec(*rotation)
    if scale is not None:
        o["scale"] = vec(*scale)
    if layer is not None:
        o["layer"] = layer
    if tag is not None:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def shape(name, position, size, material, mesh="Box", rotation=None, active=None):
    """A seen-only primitive of the panel."""
    return node(name, position, rotation, size, [{"type": "MeshRenderer", "_mesh": mesh, "_materials": [material]}],
                active=active)


def disc(name, position, diameter, material, thickness=0.01, active=None):
    """A round face turned towards the camera."""
    return shape(name, position, (diameter, thickness, diameter), material, "Cylinder", (90, 0, 0), active)


def control(name, position, size, components, children):
    """A widget the pointer's ray finds: a trigger box on the TaskControls layer."""
    comps = list(components) + [{"type": "BoxCollider", "size": vec(*size), "isTrigger": True}]
    return node(name, position, components=comps, children=children, layer=TASK_CONTROLS)


def call(target, component, method, argument=None, obj=None):
    c = {"target": target, "component": component, "method": method}
    if argument is not None:
        c["argument"] = argument
    if obj is not None:
        c["argument"] = {"object": obj}
    return c


def lamp(name, position, on_material, size=0.05):
    """A dark socket with its light (the child "<name>", off until the minigame lights it)."""
    return [shape(name + "Base", (position[0], position[1], position[2] + 0.01), (size * 1.3, size * 1.3, 0.01),
                  "PanelMetal", "Sphere"),
            shape(name, position, (size, size, size * 0.6), on_material, "Sphere", active=False)]


# ---- the station's canvas ----

def rect(x, y, w, h, anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "_anchorMin": list(anchor), "_anchorMax": list(anchor), "_pivot": [0.5, 0.5],
            "_anchoredPosition": [r3(x), r3(y)], "_sizeDelta": [r3(w), r3(h)]}


def at_panel(x, y):
    """Canvas position (centre-anchored, y down) of a point of the minigame's layout."""
    px = LAYOUT_CENTRE[0] + x * LAYOUT_SCALE
    py = LAYOUT_CENTRE[1] + y * LAYOUT_SCALE
    return px * PIXELS_PER_METRE, -py * PIXELS_PER_METRE


def near_layout(x, y):
    """Canvas position of a point given in canvas pixels around the layout's centre."""
    cx, cy = at_panel(0, 0)
    return cx + x, cy + y


def ui_text(name, x, y, w, h, text, size=26, color="#ffffff", bold=True):
    return node(name, components=[rect(x, y, w, h), {"type": "Text", "_text": text, "_fontSize": size, "_alignment": 4,
                                                     "_color": color, "_bold": bold, "_raycastTarget": False}])


def ui_button(name, x, y, w, h, label, on_click, color="#2d6f9e", size=28):
    return node(name, components=[rect(x, y, w, h), {"type": "Image", "_sprite": "Rounded", "_color": color},
                                  {"type": "Button", "_onClick": on_click}],
                children=[ui_text("Label", 0, 0, w, h, label, size)])


def hint(text):
    """The line under the station's title that says what to do."""
    return node("Hint", components=[rect(0, 100, 900, 40, (0.5, 0)),
                                    {"type": "Text", "_text": text, "_fontSize": 24, "_alignment": 4,
                                     "_color": "#d8e4ff", "_bold": False, "_raycastTarget": False}])


def canvas(children):
    return node("Controls", components=[{"type": "Canvas", "_referenceResolution": [1280, 720], "_sortOrder": 6}],
                children=children, active=False)


# ---- the nine minigames ----

def align_engine(path, panel):
    station = {"_engineRect": f"{panel}/Engine", "_rightAngleThreshold": 5,
               "_onRightAngle": [call(f"{panel}/AlignedLamp", "GameObject", "SetActive")]}
    slot = f"{panel}/Slot"
    kids = [
        node("Engine", (-0.3, 0.02, -0.03), children=[
            disc("Body", (0, 0, 0.01), 0.34, "PanelLight"),
            shape("Needle", (0, 0.085, -0.01), (0.035, 0.17, 0.012), "PanelOrange"),
            disc("Hub", (0, 0, -0.012), 0.06, "PanelMetal"),
        ]),
        shape("TargetMark", (-0.3, 0.23, -0.03), (0.02, 0.05, 0.01), "PanelGreen"),
        *lamp("AlignedLamp", (-0.3, -0.25, -0.03), "PanelGreen", 0.06),
        shape("SlotTrack", (0.3, 0, -0.02), (0.03, 0.64, 0.01), "PanelMetal"),
        shape("SlotMiddle", (0.3, 0, -0.026), (0.08, 0.006, 0.005), "PanelGreen"),
        node("Slot", (0.3, 0, -0.04), components=[{"type": "UIPath", "_start": [0, -0.3, 0], "_end": [0, 0.3, 0],
                                                    "_control": [0, 0, 0]}]),
        control("Handle", (0.3, -0.3, -0.04), (0.14, 0.08, 0.04), [
            {"type": "PathDragable", "_path": slot, "_autoSnap": True, "_autoSnapValue": 0,
             "_onDrag": [call(f"{panel}/Lever", "LeverRotator", "SetValue")],
             "_onRelease": [call(path, "BaseTask", "TryCompleteTask")]}],
            [shape("Grip", (0, 0, 0), (0.12, 0.05, 0.03), "PanelYellow")]),
        node("Lever", (0.55, -0.1, -0.03), components=[
            {"type": "LeverRotator", "_pivot": f"{panel}/Lever/Arm", "_direction": [0, 0, 1], "_minAngle": 45,
             "_maxAngle": -45, "_onRotate": [call(path, "AlignEngineOutputTask", "Rotate")]}],
            children=[disc("Base", (0, 0, 0.01), 0.08, "PanelMetal"),
                      node("Arm", children=[shape("Rod", (0, 0.1, 0), (0.025, 0.2, 0.015), "PanelLight"),
                                            shape("Knob", (0, 0.21, 0), (0.05, 0.05, 0.05), "PanelRed", "Sphere")])]),
    ]
    ui = [hint("Slide the lever until the needle points up, then let go")]
    return station, kids, ui


def calibrate_distributor(path, panel):
    dials, spinners, lamps, ui = [], [], [], [hint("Stop each dial when its needle points up")]
    for i, (x, speed) in enumerate(((-0.42, 80), (0.0, 110), (0.42, 140))):
        dial = f"Dial{i + 1}"
        spinners.append(f"{panel}/{dial}")
        lamps.append(f"{panel}/Calibrated{i + 1}")
        dials.append(node(dial, (x, 0.06, -0.03), components=[
            {"type": "SpinningUI", "_speed": speed, "_direction": [0, 0, 1], "_target": f"{panel}/{dial}/Face",
             "_onStop": [call(path, "CalibrateDistributorTask", "TryCalibrate")]}], children=[
            disc("Ring", (0, 0, 0.015), 0.27, "PanelMetal"),
            shape("Zero", (0, 0.155, -0.005), (0.03, 0.03, 0.01), "PanelGreen"),
            node("Face", children=[disc("Dish", (0, 0, 0.005), 0.22, "PanelScreen"),
                                   shape("Needle", (0, 0.055, -0.008), (0.02, 0.11, 0.01), "PanelCyan")]),
        ]))
        dials += lamp(f"Calibrated{i + 1}", (x, -0.15, -0.03), "PanelGreen")
        bx, by = at_panel(x, -0.27)
        ui.append(ui_button(f"Stop{i + 1}", bx, by, 130, 52, "Stop", [call(f"{panel}/{dial}", "SpinningUI", "Run",
                                                                            False)]))
    station = {"_calibrationThreshold": 8, "_spinners": spinners, "_alignIndicators": lamps}
    return station, dials, ui


def bezier(p0, c, p1, t):
    u = 1 - t
    return tuple(u * u * a + 2 * u * t * b + t * t * d for a, b, d in zip(p0, c, p1))


def chart_course(path, panel):
    points = [(-0.6, -0.22), (-0.22, 0.16), (0.2, -0.12), (0.6, 0.2)]
    bends = [(-0.5, 0.12), (0.0, 0.2), (0.45, -0.1)]
    kids, legs = [], []
    for i in range(3):
        p0, p1, c = (*points[i], 0), (*points[i + 1], 0), (*bends[i], 0)
        legs.append(f"{panel}/Leg{i + 1}")
        kids.append(node(f"Leg{i + 1}", (0, 0, -0.03), components=[
            {"type": "UIPath", "_start": vec(*p0), "_end": vec(*p1), "_control": vec(*c)}]))
        for k in range(1, 10):
            x, y, _ = bezier(p0, c, p1, k / 10)
            kids.append(shape(f"Trail{i + 1}_{k}", (x, y, -0.02), (0.018, 0.018, 0.005), "PanelLight", "Sphere"))
    for i, (x, y) in enumerate(points):
        kids.append(disc(f"Node{i}", (x, y, -0.02), 0.06, "PanelGreen" if i == 3 else "PanelCyan"))
    kids.append(control("Marker", (points[0][0], points[0][1], -0.05), (0.09, 0.09, 0.04), [
        {"type": "PathDragable", "_path": legs[0], "_onRelease": [call(path, "ChartCourseTask", "EvaluatePath")]}],
        [shape("Ship", (0, 0, 0), (0.06, 0.06, 0.03), "PanelYellow", "Sphere")]))
    station = {"_dragable": f"{panel}/Marker", "_paths": legs}
    return station, kids, [hint("Drag the marker to the end of each leg of the course")]


def clean_filter(path, panel):
    station = {"_spawnArea": f"{panel}/Area", "_cleanablePrefab": "FilterLitter", "_spawnAmount": 5,
               "_cleanOutsideArea": True}
    kids = [
        disc("Grate", (-0.2, 0, -0.01), 0.62, "PanelSocket"),
        disc("GrateRim", (-0.2, 0, -0.005), 0.66, "PanelMetal"),
        node("Area", (-0.2, 0, -0.04), scale=(0.29, 0.29, 0)),  # the grate: a leaf off it is out
        shape("Chute", (0.5, 0, -0.015), (0.3, 0.5, 0.01), "PanelGreen"),
        shape("ChuteHole", (0.5, 0, -0.02), (0.24, 0.44, 0.01), "PanelMetal"),
    ]
    return station, kids, [hint("Drag the leaves out of the filter")]


def litter_template():
    """One piece of litter: a leaf the player drags off the filter (content/templates/FilterLitter.json)."""
    return node("FilterLitter", tag="Litter", layer=TASK_CONTROLS, components=[
        {"type": "MouseDragable", "_autoResetOnRelease": False, "_clampArea": [1.5, 0.85]},
        {"type": "BoxCollider", "size": [0.08, 0.08, 0.04], "isTrigger": True},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
    ], children=[shape("Leaf", (0, 0, 0), (0.07, 0.035, 0.012), "PanelLeaf", rotation=(0, 0, 35)),
                 shape("Stem", (0.03, -0.02, -0.002), (0.03, 0.006, 0.008), "PanelSoil", rotation=(0, 0, 35))])


def counter(path, panel):
    kids = []
    for i in range(5):
        x = -0.4 + i * 0.2
        kids += [shape(f"Tray{i + 1}", (x, 0.08, -0.02), (0.15, 0.1, 0.03), "PanelSoil"),
                 shape(f"Sprouts{i + 1}", (x, 0.14, -0.03), (0.12, 0.04, 0.02), "PanelLeaf")]
    ui = [hint("Count the trays: press + once for each"),
          ui_text("Count", *near_layout(0, 70), 300, 70, "0 / 5", 48),
          ui_button("Less", *near_layout(-100, 170), 110, 76, "-", [call(path, "CounterTask", "IncreaseCount", False)], size=44),
          ui_button("More", *near_layout(100, 170), 110, 76, "+", [call(path, "CounterTask", "IncreaseCount", True)], size=44)]
    station = {"_totalAmount": 5, "_countText": f"{path}/Controls/Count"}
    return station, kids, ui


WIRE_COLOURS = ["PanelRed", "PanelBlue", "PanelYellow", "PanelGreen"]
SOCKET_ORDER = [2, 0, 3, 1]  # socket row of each cable


def fix_wiring(path, panel):
    rows = [0.24, 0.08, -0.08, -0.24]
    kids, cables, sockets = [], [], []
    for i, colour in enumerate(WIRE_COLOURS):
        y, sy = rows[i], rows[SOCKET_ORDER[i]]
        cables.append(f"{panel}/Plug{i + 1}")
        sockets.append(f"{panel}/Socket{i + 1}")
        kids += [
            shape(f"Anchor{i + 1}", (-0.6, y, -0.03), (0.14, 0.035, 0.015), colour),
            control(f"Plug{i + 1}", (-0.48, y, -0.05), (0.1, 0.07, 0.04), [
                {"type": "MouseDragable", "_autoResetOnRelease": False, "_clampArea": [1.5, 0.8]}],
                [shape("Head", (0, 0, 0), (0.08, 0.05, 0.03), colour)]),
            # The wire is stretched from the anchor to the plug every frame (CableWire).
            node(f"Wire{i + 1}", (-0.54, y, -0.04), scale=(0.12, 0.025, 0.025), components=[
                {"type": "MeshRenderer", "_mesh": "Box", "_materials": [colour]},
                {"type": "CableWire", "_from": f"{panel}/Anchor{i + 1}", "_to": f"{panel}/Plug{i + 1}",
                 "_thickness": 0.025}]),
            node(f"Socket{i + 1}", (0.5, sy, -0.05), children=[
                shape("Frame", (0, 0, 0.035), (0.12, 0.085, 0.01), colour),
                shape("Hole", (0, 0, 0.03), (0.09, 0.06, 0.01), "PanelMetal")]),
        ]
    station = {"_cables": cables, "_sockets": sockets, "_socketRadius": 0.07}
    return station, kids, [hint("Drag each plug into the socket of its colour")]


ORDER_LAYOUT = [(3, 0, 0), (1, 1, 0), (5, 2, 0), (2, 0, 1), (4, 1, 1)]  # label, column, row


def ordered(path, panel):
    kids, order = [], []
    for i in range(5):
        x = -0.3 + i * 0.15
        kids += lamp(f"Core{i + 1}", (x, 0.22, -0.03), "PanelGreen", 0.07)
        order.append({"_value": i + 1, "_indicator": f"{panel}/Core{i + 1}"})
    kids.append(shape("Rack", (0, 0.22, -0.01), (0.86, 0.14, 0.01), "PanelMetal"))
    ui = [hint("Press the cores in order, from 1 to 5")]
    for label, column, row in ORDER_LAYOUT:
        ui.append(ui_button(f"Key{label}", *near_layout((column - 1) * 130, 40 + row * 100), 110, 84, str(label),
                            [call(path, "OrderedTask", "SendInput", label)], size=44))
    return {"_order": order}, kids, ui


SIMON_COLOURS = [("PanelRed", "#ff4d5e"), ("PanelBlue", "#5a8cff"), ("PanelYellow", "#ffd84d"),
                 ("PanelGreen", "#4fd870")]


def simon_says(path, panel):
    kids, steps, groups, buttons = [], [], [], []
    ui = [hint("Watch the lights, then repeat them")]
    for i, (material, colour) in enumerate(SIMON_COLOURS):
        x, y = -0.45 + (i % 2) * 0.2, 0.08 - (i // 2) * 0.2
        kids += [shape(f"Pad{i + 1}", (x, y, -0.015), (0.18, 0.18, 0.01), "PanelMetal"),
                 shape(f"Light{i + 1}", (x, y, -0.025), (0.16, 0.16, 0.01), material, active=False)]
        steps.append(f"{panel}/Light{i + 1}")
        bx, by = at_panel(0.3 + (i % 2) * 0.2, 0.08 - (i // 2) * 0.2)
        ui.append(ui_button(f"Symbol{i + 1}", bx, by, 92, 92, "", [call(path, "SimonSaysTask", "SendInput", i)],
                            color=colour))
        buttons.append(f"{path}/Controls/Symbol{i + 1}")
    for level in range(3):
        kids += lamp(f"Shown{level + 1}", (-0.45 + level * 0.1, 0.3, -0.03), "PanelCyan", 0.045)
        kids += lamp(f"Repeated{level + 1}", (0.3 + level * 0.1, 0.3, -0.03), "PanelGreen", 0.045)
        groups.append({"_simonIndicator": f"{panel}/Shown{level + 1}",
                       "_playerIndicator": f"{panel}/Repeated{level + 1}"})
    ui.append(node("Feedback", components=[rect(0, 0, 108, 108), {"type": "Image", "_sprite": "Rounded",
                                                                  "_color": "#ffffff70", "_raycastTarget": False}],
                   active=False))
    station = {"_progressIndicators": groups, "_steps": steps, "_playerButtons": buttons,
               "_pressFeedback": f"{path}/Controls/Feedback", "_delayOrderShow": 0.35, "_delayOrderHide": 0.45}
    return station, kids, ui


def timer(path, panel, seconds):
    kids = [disc("Gauge", (0, 0.05, -0.01), 0.36, "PanelMetal"),
            disc("GaugeFace", (0, 0.05, -0.02), 0.3, "PanelScreen"),
            *lamp("Running", (-0.25, -0.2, -0.03), "PanelYellow", 0.06),
            *lamp("Finished", (0.25, -0.2, -0.03), "PanelGreen", 0.06)]
    station = {"_timer": seconds, "_remainingText": f"{path}/Controls/Remaining",
               "_onTimerStart": [call(f"{panel}/Running", "GameObject", "SetActive", True)],
               "_onTimerEnds": [call(f"{panel}/Finished", "GameObject", "SetActive", True),
                                call(path, "BaseTask", "SetProgress", 1.0)],
               "_onReset": [call(f"{panel}/Running", "GameObject", "SetActive", False),
                            call(f"{panel}/Finished", "GameObject", "SetActive", False)]}
    ui = [hint(f"Start the countdown and stay until it ends ({seconds:g} s)"),
          ui_text("Remaining", *near_layout(0, -30), 300, 80, f"{seconds:g} s", 54),
          ui_button("Start", *near_layout(0, 160), 220, 76, "Start", [call(path, "TimerTask", "StartTimer")], color="#2e8a4a")]
    return station, kids, ui


BUILDERS = {
    "AlignEngineOutputTask": align_engine,
    "CalibrateDistributorTask": calibrate_distributor,
    "ChartCourseTask": chart_course,
    "CleanO2Filter": clean_filter,
    "CounterTask": counter,
    "FixWiringTask": fix_wiring,
    "OrderedTask": ordered,
    "SimonSaysTask": simon_says,
}


def merge_events(fields, extra):
    """Adds scene listeners to a station's events without dropping the ones already there."""
    for key, listeners in extra.items():
        if isinstance(listeners, list) and key.startswith("_on"):
            fields[key] = fields.get(key, []) + listeners
        else:
            fields[key] = listeners


def minigame(kind, path, fields, timer_seconds=6):
    """Fills a station's component (`fields`, which already holds the BaseTask values) with its
    minigame and returns the station's extra children (the camera point, the panel and the
    station's canvas) and the extra components of the station's object (what shows the canvas
    while the station is open)."""
    panel = f"{path}/Panel/Layout"
    if kind == "TimerTask":
        station, kids, ui = timer(path, panel, timer_seconds)
    else:
        station, kids, ui = BUILDERS[kind](path, panel)
    fields["type"] = kind
    fields["_cameraPoint"] = f"{path}/CameraPoint"
    merge_events(fields, station)
    # The buttons appear with the view, after the tasks manager's open delay, and go with it.
    # The panel is shown only while the station is open: hidden, it costs the level's cameras
    # nothing. The buttons appear with the view, after the tasks manager's open delay.
    merge_events(fields, {"_onOpen": [call(f"{path}/Panel", "GameObject", "SetActive", True),
                                      call(path, "DelayEvent", "Trigger", OPEN_DELAY)],
                          "_onClose": [call(path, "DelayEvent", "Cancel"),
                                       call(f"{path}/Controls", "GameObject", "SetActive", False),
                                       call(f"{path}/Panel", "GameObject", "SetActive", False)]})
    show_buttons = {"type": "DelayEvent", "_trigger": [call(f"{path}/Controls", "GameObject", "SetActive", True)]}
    board = shape("Board", (0, 0, 0.02), (1.9, 1.1, 0.02), "PanelBoard")
    cx, cy = LAYOUT_CENTRE
    face = shape("Face", (cx, cy, 0.005), (1.4 * LAYOUT_SCALE, 0.86 * LAYOUT_SCALE, 0.01), "PanelFace")
    layout = node("Layout", (cx, cy, 0), scale=(LAYOUT_SCALE, LAYOUT_SCALE, LAYOUT_SCALE), children=kids)
    children = [
        node("CameraPoint", (0, PANEL_DROP, PANEL_Z + CAMERA_BACK), (0, 180, 0)),
        node("Panel", (0, PANEL_DROP, PANEL_Z), (0, 180, 0), children=[board, face, layout], active=False),
        canvas(ui),
    ]
    return children, [show_buttons]
