#!/usr/bin/env python3
"""Generates the item, powerup, projectile, attachment and referee content and the kart effects.

Usage: tools/make-items.py [--data DATA_FOLDER]   (default: the repository's data/)

Writes, deterministically (a rerun gives byte-identical files):
- data/items.xml and data/powerup.xml;
- data/models/: the item, projectile and attachment models, the attachment icons, "referee.xml"
  and the referee's model;
- data/textures/: the textures of those models, the powerup icons, the start lights, and the
  slipstream, star and skid-mark images;
- data/gfx/: the kart effect particle files "nitro-smoke.xml", "skid1.xml" and "skid2.xml".
Only the Python standard library is used.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from content import items  # noqa: E402

# Item kinds of the items file: element, model, low-detail model (or None).
ITEM_MODELS = [
    ("bonus-box", "bonus_box.b3d", "bonus_box_low.b3d"),
    ("banana", "banana.b3d", "banana_low.b3d"),
    ("nitro-big", "nitro_big.b3d", "nitro_big_low.b3d"),
    ("nitro-small", "nitro_small.b3d", "nitro_small_low.b3d"),
    ("bubblegum", "bubblegum.b3d", None),
    ("bubblegum-zorvek", "bubblegum_zorvek.b3d", None),
    ("easter-egg", "easter_egg.b3d", "easter_egg_low.b3d"),
]

MODELS = {
    "bonus_box.b3d": lambda: items.bonus_box(),
    "bonus_box_low.b3d": lambda: items.bonus_box(low=True),
    "banana.b3d": lambda: items.banana(),
    "banana_low.b3d": lambda: items.banana(low=True),
    "nitro_big.b3d": lambda: items.nitro(True),
    "nitro_big_low.b3d": lambda: items.nitro(True, low=True),
    "nitro_small.b3d": lambda: items.nitro(False),
    "nitro_small_low.b3d": lambda: items.nitro(False, low=True),
    "bubblegum.b3d": lambda: items.bubblegum(),
    "bubblegum_zorvek.b3d": lambda: items.bubblegum(villain=True),
    "easter_egg.b3d": lambda: items.easter_egg(),
    "easter_egg_low.b3d": lambda: items.easter_egg(low=True),
    "cake.b3d": items.cake,
    "bowling.b3d": items.bowling,
    "plunger.b3d": items.plunger,
    "rubber_ball.b3d": items.rubber_ball,
    "parachute.b3d": items.parachute,
    "bomb.b3d": items.bomb,
    "anchor.b3d": items.anchor,
    "swatter.b3d": lambda: items.swatter(),
    "swatter_zorvek.b3d": lambda: items.swatter(villain=True),
    "swatter_anim2.b3d": items.swatter_anim2,
    "reset-button.b3d": items.reset_button,
    "bubblegum_shield.b3d": lambda: items.shield(),
    "bubblegum_shield_zorvek.b3d": lambda: items.shield(villain=True),
    "referee.b3d": items.referee,
}

TEXTURES = {
    items.PALETTE_FILE: items.palette_texture,
    "item_bonus_box.png": items.bonus_box_texture,
    "item_banana.png": items.banana_texture,
    "item_nitro_big.png": lambda: items.nitro_texture(True),
    "item_nitro_small.png": lambda: items.nitro_texture(False),
    "item_bubblegum.png": lambda: items.gum_texture(False),
    "item_bubblegum_zorvek.png": lambda: items.gum_texture(True),
    "item_easter_egg.png": items.egg_texture,
    "projectile_cake.png": items.cake_texture,
    "projectile_bowling.png": items.bowling_texture,
    "projectile_rubber_ball.png": items.rubber_ball_texture,
    "attach_parachute.png": items.canopy_texture,
    "attach_bomb.png": items.bomb_texture,
    "attach_swatter.png": lambda: items.swatter_texture(False),
    "attach_swatter_zorvek.png": lambda: items.swatter_texture(True),
    "attach_shield.png": lambda: items.shield_texture(False),
    "attach_shield_zorvek.png": lambda: items.shield_texture(True),
    "referee_shirt.png": items.referee_texture,
    "referee_face.png": items.face_texture,
    "start_light_ready.png": lambda: items.start_light_texture(0),
    "start_light_set.png": lambda: items.start_light_texture(1),
    "start_light_go.png": lambda: items.start_light_texture(2),
    "slipstream.png": items.slipstream_texture,
    "starparticle.png": items.star_texture,
    "skidmarks.png": items.skidmarks_texture,
    # Powerup icons (found through the texture search path).
    "bubblegum-icon.png": items.icon_bubblegum,
    "cake-icon.png": items.icon_cake,
    "bowling-icon.png": items.icon_bowling,
    "zipper-icon.png": items.icon_zipper,
    "plunger-icon.png": items.icon_plunger,
    "switch-icon.png": items.icon_switch,
    "swatter-powerup-icon.png": items.icon_swatter,
    "rubber-ball-icon.png": items.icon_rubber_ball,
    "parachute-icon.png": items.icon_parachute,
    "anchor-icon.png": items.icon_anchor,
}

# Attachment icons: the attachment manager finds them in the model folder.
ATTACHMENT_ICONS = {
    "parachute-attach-icon.png": lambda: items.icon_parachute((240, 150, 30, 255)),
    "bomb-attach-icon.png": items.icon_bomb,
    "anchor-attach-icon.png": items.icon_anchor,
    "swatter-icon.png": items.icon_swatter,
    "reset-attach-icon.png": items.icon_reset,
    "shield-icon.png": items.icon_shield,
}

POWERUPS = [
    # name, icon, model, projectile tuning
    ("bubblegum", "bubblegum-icon.png", None, {}),
    ("cake", "cake-icon.png", "cake.b3d",
     {"speed": "20.0", "min-height": "0.5", "max-height": "1.0", "force-updown": "15.0",
      "max-distance": "80.0"}),
    ("bowling", "bowling-icon.png", "bowling.b3d",
     {"speed": "4.0", "min-height": "0.2", "max-height": "0.6", "force-updown": "15.0",
      "max-distance": "20.0", "force-to-target": "15.0"}),
    ("zipper", "zipper-icon.png", None, {}),
    ("plunger", "plunger-icon.png", "plunger.b3d",
     {"speed": "20.0", "min-height": "0.4", "max-height": "1.0", "force-updown": "15.0"}),
    ("switch", "switch-icon.png", None, {}),
    ("swatter", "swatter-powerup-icon.png", None, {}),
    ("rubber-ball", "rubber-ball-icon.png", "rubber_ball.b3d",
     {"speed": "40.0", "min-height": "0.2", "max-height": "4.0", "force-updown": "15.0",
      "interval": "1.0", "squash-duration": "3.0", "squash-slowdown": "0.5",
      "min-interpolation-distance": "30.0", "target-distance": "50.0", "delete-time": "10.0",
      "target-max-angle": "25.0", "max-height-difference": "10.0", "fast-ping-distance": "50.0",
      "early-target-factor": "1.0", "time-between-balls": "15.0"}),
    ("parachute", "parachute-icon.png", None, {}),
    ("anchor", "anchor-icon.png", None, {}),
]

# Weights per position class, kinds in file order: bubblegum cake bowling zipper plunger switch
# swatter rubber-ball parachute anchor. "w" draws one, "w-multi" three at once.
WEIGHTS = [
    ("first", "35 10 10 5 10 10 15 0 0 0", "5 0 0 0 0 0 0 0 0 0"),
    ("top33", "25 20 15 10 10 5 10 0 2 3", "5 3 2 0 0 0 0 0 0 0"),
    ("mid33", "15 20 15 15 10 5 10 5 5 5", "3 5 3 3 0 0 0 0 0 0"),
    ("end33", "8 15 12 20 10 3 8 10 8 8", "0 5 4 6 2 0 0 0 0 0"),
    ("last", "5 10 10 25 10 0 5 15 10 10", "0 5 3 10 2 0 0 0 0 0"),
    ("battle", "15 25 25 10 15 5 15 0 0 0", "2 5 5 0 0 0 0 0 0 0"),
    ("tuto", "0 10 10 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0"),
]

WEIGHTS_COMMENT = """<!-- The powerups: icon, model and projectile tuning of each kind, and the weights with which
     a bonus box draws a powerup for a kart in each position class.

     Weights list the kinds in this order: bubblegum cake bowling zipper plunger switch swatter
     rubber-ball parachute anchor; "w" weighs drawing one, "w-multi" drawing three at once.
     With more than four karts the single switch and parachute weights are divided by the
     number of karts beyond four, so that they do not come up too often in big races.

     Why these numbers:
     - first: the leader mostly gets things that defend its place: bubble gum (a shield, or a
       gum dropped behind), the swatter, the plunger and bowling ball that can be fired
       backwards, and the switch. Never a rubber ball (it would hunt its own owner), a
       parachute or an anchor (they only act on karts ahead, and nobody is ahead).
     - top33: still mainly defensive, with some cakes to attack the leader; the strongest
       catch-up items (rubber ball) stay out.
     - mid33: a balanced mix of attack and defence; the first rubber balls and anchors.
     - end33 and last: strong catch-up items. Zippers to close the gap, the rubber ball that
       hunts the leader, parachutes for everybody ahead and the anchor on the leader; triples
       of zippers and cakes. No switch for the last kart: it would only turn the boxes it still
       needs into bananas for itself.
     - battle: weapons to hit the others in an arena (cakes, bowling balls, plungers,
       swatters) and gum to defend; no rubber ball (it needs a race track's driveline), no
       parachute or anchor (battle places are not a race order).
     - tuto: only cakes and bowling balls, in equal shares: the tutorial asks the player to
       blow obstacles away with the weapon from a gift box. -->
"""


def xml_attrs(d):
    return "".join(' %s="%s"' % (k, v) for k, v in d.items())


def items_xml():
    lines = ['<?xml version="1.0"?>',
             "<!-- The look of every item kind lying on a track: \"model\" is shown up close,",
             "     \"lowmodel\" (when given) from 35 m on. Triggers have no model. -->",
             "<items>"]
    for element, model, low in ITEM_MODELS:
        low_attr = ' lowmodel="%s"' % low if low else ""
        lines.append('  <%s model="%s"%s/>' % (element, model, low_attr))
    lines.append("</items>")
    return "\n".join(lines) + "\n"


def powerup_xml():
    lines = ['<?xml version="1.0"?>', WEIGHTS_COMMENT.rstrip("\n"), "<powerup>"]
    for name, icon, model, tuning in POWERUPS:
        attrs = {"name": name, "icon": icon}
        if model:
            attrs["model"] = model
        attrs.update(tuning)
        lines.append("  <item%s/>" % xml_attrs(attrs))
    for cls, w, multi in WEIGHTS:
        lines.append('  <%s w="%s" w-multi="%s"/>' % (cls, w, multi))
    lines.append("</powerup>")
    return "\n".join(lines) + "\n"


def referee_xml():
    first_start, last_start = items.REFEREE_START
    first_rescue, last_rescue = items.REFEREE_RESCUE
    # The file counts frames from 1, the engine from 0.
    return ("<?xml version=\"1.0\"?>\n"
            "<!-- The referee who holds the start lights and rescues karts. Frames are the engine's\n"
            "     (the model's first frame is 0); \"colors\" are the light panel for ready, set, go. -->\n"
            "<referee model=\"referee.b3d\" first-start-frame=\"%d\" last-start-frame=\"%d\"\n"
            "         first-rescue-frame=\"%d\" last-rescue-frame=\"%d\"\n"
            "         start-offset=\"-2 1 3\" scale=\"1 1 1\" start-rotation=\"0 180 0\"\n"
            "         colors=\"%s\"/>\n"
            % (first_start - 1, last_start - 1, first_rescue - 1, last_rescue - 1,
               " ".join(items.REFEREE_LIGHTS)))


PARTICLES = {
    "nitro-smoke.xml": """<?xml version="1.0"?>
<!-- The blue-grey smoke trailing a kart's nitro flames. -->
<particles emitter="point">
    <spreading angle="25"/>
    <velocity x="0.0" y="0.0005" z="-0.002"/>
    <material file="smoke.png"/>
    <rate min="0" max="40"/>
    <lifetime min="400" max="700"/>
    <size min="0.25" max="0.4" x-increase-factor="2.0" y-increase-factor="2.0"/>
    <color min="150 170 210 255" max="190 200 230 255"/>
    <fadeout time="400"/>
</particles>
""",
    "skid1.xml": """<?xml version="1.0"?>
<!-- Sparks behind the rear wheels while a kart skids long enough for the first bonus. -->
<particles emitter="point">
    <spreading angle="40"/>
    <velocity x="0.0" y="0.002" z="-0.003"/>
    <material file="spark.png"/>
    <rate min="0" max="60"/>
    <lifetime min="150" max="300"/>
    <size min="0.12" max="0.22"/>
    <color min="120 180 255 255" max="200 230 255 255"/>
    <fadeout time="150"/>
    <gravity strength="0.004" only-force-time="300"/>
</particles>
""",
    "skid2.xml": """<?xml version="1.0"?>
<!-- Hotter sparks for the second, bigger skid bonus. -->
<particles emitter="point">
    <spreading angle="45"/>
    <velocity x="0.0" y="0.003" z="-0.004"/>
    <material file="spark.png"/>
    <rate min="0" max="90"/>
    <lifetime min="200" max="350"/>
    <size min="0.16" max="0.3"/>
    <color min="255 140 40 255" max="255 220 90 255"/>
    <fadeout time="200"/>
    <gravity strength="0.004" only-force-time="350"/>
</particles>
""",
}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(HERE), "data"),
                    help="the data folder to write into (default: the repository's data/)")
    args = ap.parse_args()
    data = args.data
    write(os.path.join(data, "items.xml"), items_xml())
    write(os.path.join(data, "powerup.xml"), powerup_xml())
    write(os.path.join(data, "models", "referee.xml"), referee_xml())
    for name in sorted(MODELS):
        write(os.path.join(data, "models", name), MODELS[name]().to_bytes())
    for name in sorted(ATTACHMENT_ICONS):
        write(os.path.join(data, "models", name), ATTACHMENT_ICONS[name]().to_png())
    for name in sorted(TEXTURES):
        write(os.path.join(data, "textures", name), TEXTURES[name]().to_png())
    for name in sorted(PARTICLES):
        write(os.path.join(data, "gfx", name), PARTICLES[name])


if __name__ == "__main__":
    main()
