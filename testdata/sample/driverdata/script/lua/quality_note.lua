-- Tells the toner-saving setting in a box owned by the page and switches to draft quality.
Mogu.require("Mogu.CapsDB")
Mogu.require("Mogu.Window")

local saving = Mogu.CapsDB.get("tonersaving") or "unset"
quality_note_set = Mogu.CapsDB.set("printquality", "draft")
quality_note_answer = Mogu.Window.alert("Toner saving: " .. saving, "Quality", 0)
