"""What guides a child who cannot read: the app's own spoken lines (what to do on each screen and in each
kind of game, praise for a win, a unit that has opened, why a unit is still shut), said by the voice of the
words a little below their loudness, so that no line is louder than the word it leads to; and the pictures
of a hint and of a wrong answer: a hand that shows the gesture, and a soft cross."""
import os
import tempfile

import art
import sound

# Below the words: an instruction leads to a word and must not drown it.
LINE_LUFS = sound.WORD_LUFS - 1.0
NUMBERS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
CHARACTERS = ["Zebra", "Flamingo", "Lion", "Elephant"]


def lines(unit_count):
    """Resource path (without extension) -> the sentence said."""
    out = {
        # one a game kind, said as the game starts, before its first prompt
        "Voice/Games/Pelmanism": "Find the pairs! Tap two cards.",
        "Voice/Games/DragAndDrop": "Drag the picture you hear onto its shadow!",
        "Voice/Games/MultipleTap": "Tap the picture you hear!",
        "Voice/Games/SingleTap": "Find the picture you hear, and tap it!",
        "Voice/Games/HideAndSeek": "Push the covers up, and find the picture you hear!",
        # the screens
        "Voice/Screens/Units": "Pick a unit to play!",
        "Voice/Screens/FlashCards": "Flash cards! Tap a card to see its word.",
        "Voice/Screens/ActionSongs": "Action songs! Tap a song, and move along!",
        "Voice/Screens/StorySongs": "Story songs! Tap a song to hear a story.",
        # praise with the applause of a win
        "Voice/Praise/1": "Well done!",
        "Voice/Praise/2": "Great job!",
        "Voice/Praise/3": "You did it!",
    }
    for c in CHARACTERS:
        out["Voice/Next/" + c] = "Tap the %s to play!" % c.lower()
    for u in range(2, unit_count + 1):
        out["Voice/Opened/%d" % u] = "Unit %s is open!" % NUMBERS[u] if u < 10 else "A new unit is open!"
    # The open unit is named when a later button is pressed: the reward's, too, while unit 8 is open.
    for u in range(1, unit_count + 1):
        out["Voice/Finish/%d" % u] = "Finish unit %s first!" % NUMBERS[u] if u < 10 else "Finish the open unit first!"
    return out


def line_job(out, text, rel):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "l.wav")
        sound.speak(text, wav, target=LINE_LUFS)
        sound.encode_ogg(wav, os.path.join(out, rel))


INK = (52, 58, 94, 255)


def hand():
    """A white gloved hand pointing up, its fingertip at the middle of the top edge, where it presses."""
    c = art.Canvas(200, 260)
    glove, shade = (255, 255, 255, 255), (222, 226, 240, 255)
    c.rrect((78, 8, 122, 150), 22, glove, INK, 6)                # the pointing finger
    c.rrect((38, 112, 172, 238), 40, glove, INK, 6)              # the palm with the folded fingers
    for x in (122, 146):
        c.rrect((x - 2, 104, x + 26, 168), 14, glove, INK, 5)    # two folded fingers
    c.rrect((14, 132, 66, 196), 24, glove, INK, 6)               # the thumb
    c.rrect((84, 16, 116, 132), 16, glove)                       # the finger over the palm's edge
    c.rect((48, 226, 162, 252), shade)                           # the cuff
    c.line([(48, 226), (162, 226)], INK, 5)
    return c.done()


def cross():
    """A soft cross: round, light and red, seen where a wrong answer was given."""
    c = art.Canvas(160, 160)
    c.ellipse((6, 6, 154, 154), (255, 240, 240, 235), (214, 74, 84, 255), 8)
    c.line([(52, 52), (108, 108)], (214, 74, 84, 255), 18)
    c.line([(108, 52), (52, 108)], (214, 74, 84, 255), 18)
    return c.done()


def picture_job(out, name, rel):
    {"hand": hand, "cross": cross}[name]().save(os.path.join(out, rel))


def tasks(Task, unit_count):
    out = [Task("voice/" + rel, [rel + ".ogg"], "guide.line_job", {"text": text, "rel": rel + ".ogg"},
                code=["guide", "sound"]) for rel, text in sorted(lines(unit_count).items())]
    out += [Task("picture/" + rel, [rel], "guide.picture_job", {"name": name, "rel": rel}, code=["guide"])
            for name, rel in (("hand", "UI/Hand.png"), ("cross", "UI/SoftCross.png"))]
    return out
