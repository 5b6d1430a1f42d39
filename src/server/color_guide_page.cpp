/*
 * Holds a complete colour-guide web page as one string constant, with style, colour table and
 * script inline, and hands out a view of it. In the browser a single state object drives the page:
 * clicking a slot chooses the target, and clicking a card writes its colour there and redraws bar
 * and chart. Tabs and the search box change the family and query, then redraw the chart, so both
 * filters apply together. The first drawing comes last in the script, after the table, state and
 * listeners are set up.
 */
#include "server/color_guide_page.h"

namespace vc::server {

namespace {

// The document as served; its colour rows are the catalogue's, row for row.
constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wedding Reception &amp; Lighting Color Guide — Powered by Vowcaster</title>
<style>
*{box-sizing:border-box}
body{margin:0;background:#faf7f4;color:#2e2a28;font-family:"Segoe UI",Helvetica,Arial,sans-serif}
.page{max-width:1220px;margin:0 auto;padding:24px 20px 48px}
header h1{margin:0 0 6px;font-size:28px;font-weight:600}
header p{margin:0 0 10px;color:#5c5450;line-height:1.45}
.badge{display:inline-block;padding:4px 10px;border-radius:999px;background:#efe6dc;color:#6b5a48;font-size:12px;letter-spacing:.02em}
.compare{position:sticky;top:0;z-index:5;display:grid;grid-template-columns:repeat(4,1fr);gap:12px;align-items:stretch;margin:18px 0;padding:12px;background:rgba(255,255,255,.96);border:1px solid #e8ded4;border-radius:14px;box-shadow:0 4px 16px rgba(60,40,20,.08)}
.slot{display:flex;gap:10px;align-items:center;padding:8px;border:2px solid transparent;border-radius:10px;cursor:pointer;background:#fff}
.slot.active{border-color:#c9a86a}
.slot .sw{width:46px;height:46px;border-radius:8px;border:1px solid rgba(0,0,0,.12);flex:none;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.slot .lbl{font-size:11px;text-transform:uppercase;letter-spacing:.06em;color:#8a7d72}
.slot .nm{font-weight:600}
.slot .cd{font-size:12px;color:#6b625b}
.blend{border-radius:10px;min-height:62px;display:flex;align-items:flex-end;padding:8px;color:#fff;font-size:12px;font-weight:600;text-shadow:0 1px 2px rgba(0,0,0,.45);-webkit-print-color-adjust:exact;print-color-adjust:exact}
.actions{display:flex;flex-direction:column;gap:8px;justify-content:center}
.actions button{padding:9px 12px;border-radius:8px;border:1px solid #c9a86a;background:#fff8ec;color:#5a4526;font-weight:600;cursor:pointer}
.toolbar{display:flex;flex-wrap:wrap;gap:8px;align-items:center;margin-bottom:16px}
.tabs{display:flex;flex-wrap:wrap;gap:8px}
.tab{padding:6px 12px;border-radius:999px;border:1px solid #ddd0c4;background:#fff;cursor:pointer;font-size:13px}
.tab.active{background:#2e2a28;color:#fff;border-color:#2e2a28}
.search{flex:1 1 240px;min-width:200px;padding:8px 12px;border-radius:8px;border:1px solid #ddd0c4;font-size:14px}
.family h2{font-size:18px;margin:20px 0 10px;font-weight:600}
.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(148px,1fr));gap:12px}
.card{position:relative;background:#fff;border:1px solid #eadfd5;border-radius:10px;overflow:hidden;cursor:pointer}
.card.primary{outline:3px solid #c2185b;outline-offset:1px}
.card.accent{outline:3px solid #1e88e5;outline-offset:1px}
.card.primary.accent{outline-color:#6a1b9a}
.card .sw{height:84px;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.card .info{padding:8px 10px}
.card .code{font-size:11px;font-weight:700;color:#8a7d72;letter-spacing:.05em}
.card .name{font-size:14px;font-weight:600}
.card .hex{font-size:12px;color:#6b625b;font-family:Consolas,monospace}
.card .tag{position:absolute;top:6px;left:6px;padding:2px 7px;border-radius:999px;background:rgba(255,255,255,.92);font-size:11px;font-weight:700;color:#2e2a28}
.empty{padding:30px;text-align:center;color:#8a7d72}
@media (max-width:900px){.compare{grid-template-columns:repeat(2,1fr)}}
@media (max-width:560px){.compare{grid-template-columns:1fr}}
@media print{
  *{-webkit-print-color-adjust:exact;print-color-adjust:exact}
  body{background:#fff}
  .toolbar,.actions{display:none}
  .compare{position:static;box-shadow:none}
  .grid{grid-template-columns:repeat(6,1fr);gap:6px}
  .card .sw{height:40px}
  .card .info{padding:4px 6px}
  .card .name{font-size:11px}
  .card .code,.card .hex{font-size:9px}
}
</style>
</head>
<body>
<div class="page">
<header>
<h1>Wedding Reception &amp; Lighting Color Guide</h1>
<p>Choose your Primary Wedding Color and optional Secondary Accent below, then share the exact color codes with your DJ for venue uplighting and Booth TV visuals.</p>
<span class="badge">Powered by Vowcaster &middot; 200 Curated Bridal Colors</span>
</header>
<section class="compare" id="compare">
<div class="slot" id="slotPrimary"><div class="sw"></div><div><div class="lbl"></div><div class="nm"></div><div class="cd"></div></div></div>
<div class="slot" id="slotSecondary"><div class="sw"></div><div><div class="lbl"></div><div class="nm"></div><div class="cd"></div></div></div>
<div class="blend" id="blend">Reception Ambient Pair</div>
<div class="actions"><button type="button" id="copyBtn">Copy Color Codes for Your DJ</button><button type="button" id="printBtn">Print / Save PDF</button></div>
</section>
<div class="toolbar"><div class="tabs" id="tabs"></div><input class="search" id="search" type="search" placeholder="Search code or name (e.g. PK-04, Sage)..."></div>
<main id="chart"></main>
</div>
<script>
"use strict";
const COLORS = [
  {code:"PK-01",name:"Whisper Pink",hex:"#FCEEF2",family:"Blushes & Pinks"},
  {code:"PK-02",name:"Ballet Slipper",hex:"#FADCE6",family:"Blushes & Pinks"},
  {code:"PK-03",name:"Petal Cloud",hex:"#F9CEDB",family:"Blushes & Pinks"},
  {code:"PK-04",name:"Blush Pink",hex:"#F5C2D1",family:"Blushes & Pinks"},
  {code:"PK-05",name:"Rose Quartz",hex:"#F2B6C6",family:"Blushes & Pinks"},
  {code:"PK-06",name:"Cotton Candy",hex:"#F7B5CE",family:"Blushes & Pinks"},
  {code:"PK-07",name:"Cameo Pink",hex:"#EEB8C5",family:"Blushes & Pinks"},
  {code:"PK-08",name:"Cherry Blossom",hex:"#F8BBD0",family:"Blushes & Pinks"},
  {code:"PK-09",name:"Soft Peony",hex:"#F2A5BE",family:"Blushes & Pinks"},
  {code:"PK-10",name:"Dusty Blush",hex:"#E6B0B8",family:"Blushes & Pinks"},
  {code:"PK-11",name:"Champagne Rose",hex:"#E3B2B5",family:"Blushes & Pinks"},
  {code:"PK-12",name:"Antique Rose",hex:"#D99AA5",family:"Blushes & Pinks"},
  {code:"PK-13",name:"Dusty Rose",hex:"#CFA0A8",family:"Blushes & Pinks"},
  {code:"PK-14",name:"English Rose",hex:"#E58DA8",family:"Blushes & Pinks"},
  {code:"PK-15",name:"Sweet Pea Pink",hex:"#F18EB3",family:"Blushes & Pinks"},
  {code:"PK-16",name:"Carnation Pink",hex:"#F47EA6",family:"Blushes & Pinks"},
  {code:"PK-17",name:"Azalea Pink",hex:"#EC6E9B",family:"Blushes & Pinks"},
  {code:"PK-18",name:"Mauve Mist",hex:"#C996A8",family:"Blushes & Pinks"},
  {code:"PK-19",name:"Vintage Mauve",hex:"#B77E92",family:"Blushes & Pinks"},
  {code:"PK-20",name:"Desert Rose",hex:"#C47D89",family:"Blushes & Pinks"},
  {code:"PK-21",name:"Rosewood",hex:"#B56576",family:"Blushes & Pinks"},
  {code:"PK-22",name:"Hibiscus Pink",hex:"#E0578A",family:"Blushes & Pinks"},
  {code:"PK-23",name:"Flamingo Pink",hex:"#F4689C",family:"Blushes & Pinks"},
  {code:"PK-24",name:"Bubblegum Glow",hex:"#F85A98",family:"Blushes & Pinks"},
  {code:"PK-25",name:"Hot Pink",hex:"#EC3E85",family:"Blushes & Pinks"},
  {code:"PK-26",name:"Fuchsia Bloom",hex:"#D82B7E",family:"Blushes & Pinks"},
  {code:"PK-27",name:"Raspberry Rose",hex:"#C23B72",family:"Blushes & Pinks"},
  {code:"PK-28",name:"Berry Crush",hex:"#A63467",family:"Blushes & Pinks"},
  {code:"PK-29",name:"Magenta Velvet",hex:"#B51F6F",family:"Blushes & Pinks"},
  {code:"PK-30",name:"Deep Roseberry",hex:"#8E2955",family:"Blushes & Pinks"},
  {code:"BL-01",name:"Ice Blue",hex:"#EBF5FC",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-02",name:"Mist Blue",hex:"#DCEEFB",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-03",name:"Baby Blue",hex:"#C4E2F8",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-04",name:"Powder Blue",hex:"#B4D8F0",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-05",name:"Cinderella Blue",hex:"#A6D1F2",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-06",name:"Hydrangea Blue",hex:"#9AC2EA",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-07",name:"Sky Whisper",hex:"#8CC6F2",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-08",name:"Periwinkle Tint",hex:"#A8BBE8",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-09",name:"Dusty Blue",hex:"#8FA8C2",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-10",name:"Serenity Blue",hex:"#89A7CE",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-11",name:"French Blue",hex:"#6E95C9",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-12",name:"Cornflower Blue",hex:"#6B8FD6",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-13",name:"Slate Blue",hex:"#6E829E",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-14",name:"Steel Blue",hex:"#5B7C99",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-15",name:"Stormy Blue",hex:"#526B84",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-16",name:"Robin Egg",hex:"#8CD6DE",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-17",name:"Tiffany Mist",hex:"#81D8D0",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-18",name:"Coastal Aqua",hex:"#65C3CF",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-19",name:"Poolside Blue",hex:"#4BB2DB",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-20",name:"Cerulean Sky",hex:"#3895D3",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-21",name:"Azure Breeze",hex:"#2D82D8",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-22",name:"Cobalt Glow",hex:"#2664C9",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-23",name:"Royal Blue",hex:"#2554C7",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-24",name:"Sapphire",hex:"#1D46A8",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-25",name:"Peacock Teal",hex:"#1C7A8C",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-26",name:"Deep Ocean",hex:"#185A7D",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-27",name:"Twilight Blue",hex:"#284376",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-28",name:"Classic Navy",hex:"#1D325B",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-29",name:"Midnight Navy",hex:"#152342",family:"Baby, Dusty & Royal Blues"},
  {code:"BL-30",name:"Starry Indigo",hex:"#202A63",family:"Baby, Dusty & Royal Blues"},
  {code:"GR-01",name:"Mint Whisper",hex:"#E8F6EE",family:"Sages & Greens"},
  {code:"GR-02",name:"Soft Eucalyptus",hex:"#CDE3D5",family:"Sages & Greens"},
  {code:"GR-03",name:"Sage Green",hex:"#A8C0A8",family:"Sages & Greens"},
  {code:"GR-04",name:"Dusty Sage",hex:"#9DB59F",family:"Sages & Greens"},
  {code:"GR-05",name:"Celadon Mist",hex:"#B4D6BE",family:"Sages & Greens"},
  {code:"GR-06",name:"Seafoam Pastel",hex:"#A4DEC8",family:"Sages & Greens"},
  {code:"GR-07",name:"Pistachio Cream",hex:"#C5DCA8",family:"Sages & Greens"},
  {code:"GR-08",name:"Willow Leaf",hex:"#A8C686",family:"Sages & Greens"},
  {code:"GR-09",name:"Meadow Mint",hex:"#8FD1AE",family:"Sages & Greens"},
  {code:"GR-10",name:"Eucalyptus",hex:"#7EA68F",family:"Sages & Greens"},
  {code:"GR-11",name:"Silver Olive",hex:"#8F9E7E",family:"Sages & Greens"},
  {code:"GR-12",name:"Laurel Green",hex:"#7FA17B",family:"Sages & Greens"},
  {code:"GR-13",name:"Herbal Thyme",hex:"#6F8F72",family:"Sages & Greens"},
  {code:"GR-14",name:"Rosemary",hex:"#618268",family:"Sages & Greens"},
  {code:"GR-15",name:"Olive Branch",hex:"#77854D",family:"Sages & Greens"},
  {code:"GR-16",name:"Warm Moss",hex:"#627347",family:"Sages & Greens"},
  {code:"GR-17",name:"Fern Green",hex:"#568D5B",family:"Sages & Greens"},
  {code:"GR-18",name:"Clover Leaf",hex:"#4CA366",family:"Sages & Greens"},
  {code:"GR-19",name:"Jade Glow",hex:"#3FA682",family:"Sages & Greens"},
  {code:"GR-20",name:"Sea Glass",hex:"#5CB8A6",family:"Sages & Greens"},
  {code:"GR-21",name:"Teal Cypress",hex:"#2D8A7B",family:"Sages & Greens"},
  {code:"GR-22",name:"Emerald",hex:"#1B8F5A",family:"Sages & Greens"},
  {code:"GR-23",name:"Jewel Emerald",hex:"#147A4C",family:"Sages & Greens"},
  {code:"GR-24",name:"Botanical Green",hex:"#2D6A4F",family:"Sages & Greens"},
  {code:"GR-25",name:"Pine Needle",hex:"#275E49",family:"Sages & Greens"},
  {code:"GR-26",name:"Hunter Green",hex:"#214F38",family:"Sages & Greens"},
  {code:"GR-27",name:"Forest Velvet",hex:"#1B4332",family:"Sages & Greens"},
  {code:"GR-28",name:"Deep Evergreen",hex:"#14382A",family:"Sages & Greens"},
  {code:"GR-29",name:"Chartreuse Accent",hex:"#A6C94F",family:"Sages & Greens"},
  {code:"GR-30",name:"Matcha Glow",hex:"#97B86C",family:"Sages & Greens"},
  {code:"LV-01",name:"Lilac Veil",hex:"#F3ECFA",family:"Lavenders & Plums"},
  {code:"LV-02",name:"Lavender Mist",hex:"#E6D7F7",family:"Lavenders & Plums"},
  {code:"LV-03",name:"Soft Lilac",hex:"#DBC4F2",family:"Lavenders & Plums"},
  {code:"LV-04",name:"Wisteria Pastel",hex:"#CEB5EC",family:"Lavenders & Plums"},
  {code:"LV-05",name:"French Lavender",hex:"#C2A3E6",family:"Lavenders & Plums"},
  {code:"LV-06",name:"Dusty Lavender",hex:"#B7A3C9",family:"Lavenders & Plums"},
  {code:"LV-07",name:"Heather Mauve",hex:"#B89CB8",family:"Lavenders & Plums"},
  {code:"LV-08",name:"Sweet Violet",hex:"#B28DE2",family:"Lavenders & Plums"},
  {code:"LV-09",name:"Periwinkle Lilac",hex:"#A899E6",family:"Lavenders & Plums"},
  {code:"LV-10",name:"Orchid Petal",hex:"#D298DC",family:"Lavenders & Plums"},
  {code:"LV-11",name:"Radiant Orchid",hex:"#C275D4",family:"Lavenders & Plums"},
  {code:"LV-12",name:"Iris Bloom",hex:"#9B74D6",family:"Lavenders & Plums"},
  {code:"LV-13",name:"Amethyst",hex:"#8E5EC9",family:"Lavenders & Plums"},
  {code:"LV-14",name:"Dusty Plum",hex:"#8E6D8C",family:"Lavenders & Plums"},
  {code:"LV-15",name:"Smoky Violet",hex:"#7A628C",family:"Lavenders & Plums"},
  {code:"LV-16",name:"Wild Berry",hex:"#964E8A",family:"Lavenders & Plums"},
  {code:"LV-17",name:"Mulberry",hex:"#8A3A75",family:"Lavenders & Plums"},
  {code:"LV-18",name:"Royal Purple",hex:"#7832B8",family:"Lavenders & Plums"},
  {code:"LV-19",name:"UV Glow Purple",hex:"#8B3DFF",family:"Lavenders & Plums"},
  {code:"LV-20",name:"Electric Violet",hex:"#7526E6",family:"Lavenders & Plums"},
  {code:"LV-21",name:"Grape Velvet",hex:"#6A2E91",family:"Lavenders & Plums"},
  {code:"LV-22",name:"Regency Plum",hex:"#6B2B6E",family:"Lavenders & Plums"},
  {code:"LV-23",name:"Fig Plum",hex:"#613259",family:"Lavenders & Plums"},
  {code:"LV-24",name:"Blackberry",hex:"#512659",family:"Lavenders & Plums"},
  {code:"LV-25",name:"Aubergine",hex:"#4A1F4B",family:"Lavenders & Plums"},
  {code:"LV-26",name:"Eggplant Velvet",hex:"#3D1942",family:"Lavenders & Plums"},
  {code:"LV-27",name:"Deep Amethyst",hex:"#4E2A78",family:"Lavenders & Plums"},
  {code:"LV-28",name:"Midnight Plum",hex:"#2F1538",family:"Lavenders & Plums"},
  {code:"RD-01",name:"Rosewater Red",hex:"#F2B8BE",family:"Reds & Burgundies"},
  {code:"RD-02",name:"Tea Rose Red",hex:"#E898A2",family:"Reds & Burgundies"},
  {code:"RD-03",name:"Watermelon",hex:"#EE6B7E",family:"Reds & Burgundies"},
  {code:"RD-04",name:"Strawberry Red",hex:"#E3536B",family:"Reds & Burgundies"},
  {code:"RD-05",name:"Poppy Red",hex:"#E0444D",family:"Reds & Burgundies"},
  {code:"RD-06",name:"Scarlet Ribbon",hex:"#D9323B",family:"Reds & Burgundies"},
  {code:"RD-07",name:"True Bridal Red",hex:"#C92434",family:"Reds & Burgundies"},
  {code:"RD-08",name:"Crimson",hex:"#BC1E36",family:"Reds & Burgundies"},
  {code:"RD-09",name:"Ruby Slipper",hex:"#AE1E3A",family:"Reds & Burgundies"},
  {code:"RD-10",name:"Cherry Velvet",hex:"#A41F35",family:"Reds & Burgundies"},
  {code:"RD-11",name:"Cranberry",hex:"#9E2440",family:"Reds & Burgundies"},
  {code:"RD-12",name:"Pomegranate",hex:"#9A2A3B",family:"Reds & Burgundies"},
  {code:"RD-13",name:"Marsala",hex:"#95434E",family:"Reds & Burgundies"},
  {code:"RD-14",name:"Dusty Wine",hex:"#8F4A56",family:"Reds & Burgundies"},
  {code:"RD-15",name:"Chianti",hex:"#8A2838",family:"Reds & Burgundies"},
  {code:"RD-16",name:"Garnet",hex:"#841F2F",family:"Reds & Burgundies"},
  {code:"RD-17",name:"Bordeaux",hex:"#7B1D34",family:"Reds & Burgundies"},
  {code:"RD-18",name:"Classic Burgundy",hex:"#721B2E",family:"Reds & Burgundies"},
  {code:"RD-19",name:"Merlot",hex:"#6E1C32",family:"Reds & Burgundies"},
  {code:"RD-20",name:"Cabernet",hex:"#64192C",family:"Reds & Burgundies"},
  {code:"RD-21",name:"Sangria",hex:"#7D1E42",family:"Reds & Burgundies"},
  {code:"RD-22",name:"Deep Claret",hex:"#661726",family:"Reds & Burgundies"},
  {code:"RD-23",name:"Oxblood",hex:"#581620",family:"Reds & Burgundies"},
  {code:"RD-24",name:"Black Cherry",hex:"#4C1220",family:"Reds & Burgundies"},
  {code:"RD-25",name:"Spiced Apple",hex:"#A93836",family:"Reds & Burgundies"},
  {code:"RD-26",name:"Brick Rose",hex:"#9F4440",family:"Reds & Burgundies"},
  {code:"PC-01",name:"Peach Whisper",hex:"#FDEEE4",family:"Peaches, Corals & Terracottas"},
  {code:"PC-02",name:"Apricot Cream",hex:"#FCE1CE",family:"Peaches, Corals & Terracottas"},
  {code:"PC-03",name:"Bellini Blush",hex:"#FAD5BC",family:"Peaches, Corals & Terracottas"},
  {code:"PC-04",name:"Soft Peach",hex:"#F9C8AA",family:"Peaches, Corals & Terracottas"},
  {code:"PC-05",name:"Peach Fuzz",hex:"#F7B99B",family:"Peaches, Corals & Terracottas"},
  {code:"PC-06",name:"Champagne Peach",hex:"#F2C1A5",family:"Peaches, Corals & Terracottas"},
  {code:"PC-07",name:"Nectarine Pastel",hex:"#F8AE8C",family:"Peaches, Corals & Terracottas"},
  {code:"PC-08",name:"Melon Sorbet",hex:"#F7A183",family:"Peaches, Corals & Terracottas"},
  {code:"PC-09",name:"Soft Coral",hex:"#F49381",family:"Peaches, Corals & Terracottas"},
  {code:"PC-10",name:"Salmon Rose",hex:"#EE867A",family:"Peaches, Corals & Terracottas"},
  {code:"PC-11",name:"Living Coral",hex:"#F27366",family:"Peaches, Corals & Terracottas"},
  {code:"PC-12",name:"Guava Glow",hex:"#ED6A63",family:"Peaches, Corals & Terracottas"},
  {code:"PC-13",name:"Papaya Sunset",hex:"#F48A5A",family:"Peaches, Corals & Terracottas"},
  {code:"PC-14",name:"Tangerine Mist",hex:"#F49A52",family:"Peaches, Corals & Terracottas"},
  {code:"PC-15",name:"Marigold Glow",hex:"#F09B38",family:"Peaches, Corals & Terracottas"},
  {code:"PC-16",name:"Warm Apricot",hex:"#E68D5C",family:"Peaches, Corals & Terracottas"},
  {code:"PC-17",name:"Desert Clay",hex:"#D68A6E",family:"Peaches, Corals & Terracottas"},
  {code:"PC-18",name:"Dusty Terracotta",hex:"#CC7A60",family:"Peaches, Corals & Terracottas"},
  {code:"PC-19",name:"Terracotta",hex:"#C46247",family:"Peaches, Corals & Terracottas"},
  {code:"PC-20",name:"Tuscan Clay",hex:"#B85A3F",family:"Peaches, Corals & Terracottas"},
  {code:"PC-21",name:"Burnt Orange",hex:"#CC5A2E",family:"Peaches, Corals & Terracottas"},
  {code:"PC-22",name:"Spiced Pumpkin",hex:"#C9662B",family:"Peaches, Corals & Terracottas"},
  {code:"PC-23",name:"Rust Velvet",hex:"#A9482C",family:"Peaches, Corals & Terracottas"},
  {code:"PC-24",name:"Burnt Sienna",hex:"#9E472D",family:"Peaches, Corals & Terracottas"},
  {code:"PC-25",name:"Cinnamon Bark",hex:"#945034",family:"Peaches, Corals & Terracottas"},
  {code:"PC-26",name:"Copper Sunset",hex:"#B86B43",family:"Peaches, Corals & Terracottas"},
  {code:"PC-27",name:"Caramel Amber",hex:"#B8743B",family:"Peaches, Corals & Terracottas"},
  {code:"PC-28",name:"Canyon Rose",hex:"#C97A70",family:"Peaches, Corals & Terracottas"},
  {code:"GD-01",name:"Pure White",hex:"#FFFFFF",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-02",name:"Bridal Silk",hex:"#FCFAF7",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-03",name:"Alabaster",hex:"#F8F5EE",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-04",name:"Ivory Lace",hex:"#F7F1E3",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-05",name:"Warm Pearl",hex:"#F3ECE0",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-06",name:"Chantilly Cream",hex:"#F5EAD4",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-07",name:"Vanilla Bean",hex:"#F2E3C6",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-08",name:"Soft Buttercream",hex:"#F8E8BA",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-09",name:"Lemon Chiffon",hex:"#F9EDA8",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-10",name:"Champagne Mist",hex:"#EFE0C4",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-11",name:"Champagne Gold",hex:"#E7CFA3",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-12",name:"Prosecco Shimmer",hex:"#E5C794",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-13",name:"Sandstone Beige",hex:"#D9C7AE",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-14",name:"Oatmeal Linen",hex:"#CFC0AA",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-15",name:"Warm Taupe",hex:"#BBA893",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-16",name:"Rose Gold",hex:"#D9A299",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-17",name:"Honey Gold",hex:"#E8BA62",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-18",name:"Warm Amber",hex:"#E8A642",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-19",name:"Candlelight Gold",hex:"#F0B954",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-20",name:"Sunlit Gold",hex:"#F5CA5B",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-21",name:"Classic Gold",hex:"#D6A546",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-22",name:"Antique Gold",hex:"#BF923B",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-23",name:"Burnished Brass",hex:"#AC8134",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-24",name:"Gilded Bronze",hex:"#9B6D37",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-25",name:"Espresso Gold",hex:"#7A552C",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-26",name:"Platinum Mist",hex:"#E4E7EC",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-27",name:"Warm Silver",hex:"#C7CCD4",family:"Golds, Champagnes, Ivories & Whites"},
  {code:"GD-28",name:"Dove Gray",hex:"#A5ACB8",family:"Golds, Champagnes, Ivories & Whites"}
];
const FAMILIES = ["All", "Blushes & Pinks", "Baby, Dusty & Royal Blues", "Sages & Greens", "Lavenders & Plums", "Reds & Burgundies", "Peaches, Corals & Terracottas", "Golds, Champagnes, Ivories & Whites"];
function findCode(code, fallback) {
  for (const c of COLORS) if (c.code === code) return c;
  return COLORS[fallback];
}
const state = {primary: findCode("PK-04", 0), secondary: findCode("GD-11", 1), target: "primary", family: "All", query: ""};
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}
function matches(c, q) {
  if (!q) return true;
  return [c.code, c.name, c.hex, c.family].some((v) => v.toLowerCase().includes(q));
}
function drawSlot(id, color, isPrimary) {
  const slot = document.getElementById(id);
  const active = state.target === (isPrimary ? "primary" : "secondary");
  slot.classList.toggle("active", active);
  slot.querySelector(".sw").style.background = color.hex;
  slot.querySelector(".lbl").textContent = isPrimary
    ? (active ? "Primary Color (Click Swatch Below)" : "Primary Color")
    : (active ? "Secondary Accent (Click Swatch Below)" : "Secondary Accent");
  slot.querySelector(".nm").textContent = color.name;
  slot.querySelector(".cd").textContent = color.code + " \u00b7 " + color.hex;
}
function drawBar() {
  drawSlot("slotPrimary", state.primary, true);
  drawSlot("slotSecondary", state.secondary, false);
  document.getElementById("blend").style.background =
    "linear-gradient(135deg, " + state.primary.hex + ", " + state.secondary.hex + ")";
}
function drawTabs() {
  const tabs = document.getElementById("tabs");
  tabs.replaceChildren();
  for (const fam of FAMILIES) {
    const count = fam === "All" ? COLORS.length : COLORS.filter((c) => c.family === fam).length;
    const b = el("button", "tab" + (state.family === fam ? " active" : ""), fam + " (" + count + ")");
    b.type = "button";
    b.addEventListener("click", () => { state.family = fam; drawTabs(); drawChart(); });
    tabs.appendChild(b);
  }
}
function card(c) {
  const isP = c.code === state.primary.code, isA = c.code === state.secondary.code;
  const d = el("div", "card" + (isP ? " primary" : "") + (isA ? " accent" : ""));
  const sw = el("div", "sw");
  sw.style.background = c.hex;
  d.appendChild(sw);
  if (isP || isA) d.appendChild(el("span", "tag", isP && isA ? "Primary + Accent" : isP ? "Primary" : "Accent"));
  const info = el("div", "info");
  info.appendChild(el("div", "code", c.code));
  info.appendChild(el("div", "name", c.name));
  info.appendChild(el("div", "hex", c.hex));
  d.appendChild(info);
  d.addEventListener("click", () => {
    if (state.target === "primary") state.primary = c; else state.secondary = c;
    drawBar();
    drawChart();
  });
  return d;
}
function drawChart() {
  const chart = document.getElementById("chart");
  chart.replaceChildren();
  const q = state.query.trim().toLowerCase();
  const fams = state.family === "All" ? FAMILIES.slice(1) : [state.family];
  let shown = 0;
  for (const fam of fams) {
    const list = COLORS.filter((c) => c.family === fam && matches(c, q));
    if (!list.length) continue;
    shown += list.length;
    const block = el("section", "family");
    block.appendChild(el("h2", "", fam + " (" + list.length + ")"));
    const grid = el("div", "grid");
    for (const c of list) grid.appendChild(card(c));
    block.appendChild(grid);
    chart.appendChild(block);
  }
  if (!shown) chart.appendChild(el("div", "empty", "No matching wedding colors found."));
}
function copyText() {
  const line = (c) => c.code + " " + c.name + " (" + c.hex + ")";
  return ["Wedding Reception & Lighting Colors:", "Primary: " + line(state.primary),
          "Secondary Accent: " + line(state.secondary)].join("\n");
}
function copyFallback(text) {
  const ta = document.createElement("textarea");
  ta.value = text;
  ta.setAttribute("readonly", "");
  ta.style.position = "fixed";
  ta.style.opacity = "0";
  document.body.appendChild(ta);
  ta.select();
  try { document.execCommand("copy"); } catch (e) {}
  ta.remove();
}
function copied() {
  const b = document.getElementById("copyBtn");
  b.textContent = "Copied Color Codes!";
  setTimeout(() => { b.textContent = "Copy Color Codes for Your DJ"; }, 1800);
}
document.getElementById("slotPrimary").addEventListener("click", () => { state.target = "primary"; drawBar(); });
document.getElementById("slotSecondary").addEventListener("click", () => { state.target = "secondary"; drawBar(); });
document.getElementById("search").addEventListener("input", (e) => { state.query = e.target.value; drawChart(); });
document.getElementById("printBtn").addEventListener("click", () => window.print());
document.getElementById("copyBtn").addEventListener("click", () => {
  const text = copyText();
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(copied, () => { copyFallback(text); copied(); });
  } else {
    copyFallback(text);
    copied();
  }
});
drawBar();
drawTabs();
drawChart();
</script>
</body>
</html>
)PAGE";

}  // namespace

// The view points at static storage, so it stays valid for the whole run and costs no copy. When
// editing the page, keep each row's family identical to its FAMILIES entry, or its card is never
// drawn, and keep "All" first, because slice(1) drops that position. The badge's 200 is fixed text
// (30+30+30+28+26+28+28 rows), while the tab counts are computed. Being a raw string, it passes
// backslashes through for JavaScript to read, and it ends at the first closing parenthesis
// followed by PAGE and a quote.
std::string_view colorGuidePage() { return kPage; }

}  // namespace vc::server
